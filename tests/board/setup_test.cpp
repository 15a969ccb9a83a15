// FEN reading, the game record, move text and the from-scratch builds.
#include <gtest/gtest.h>

#include <cstring>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/movetext.h"
#include "board/setup.h"
#include "board/zobrist.h"
#include "board_fixture.h"

namespace {

// Collects a side's squares up to the closing 0; squares run from 1 (a1) to 64 (h8), so 0 is never
// a square and e1 is 5.
std::vector<int> listOf(int color) {
  std::vector<int> squares;
  for (const uint8_t* s = pieceList(position, color); *s; ++s) squares.push_back(*s);
  return squares;
}

TEST(Setup, StartPositionPieceListsAndAttacks) {
  setupStart();
  // Each list starts with the king, then the pawns a to h, then the knight, bishop and rook pairs,
  // and the queen last.
  EXPECT_EQ(listOf(White), (std::vector<int>{5, 9, 10, 11, 12, 13, 14, 15, 16, 2, 7, 3, 6, 1, 8, 4}));
  EXPECT_EQ(listOf(Black),
            (std::vector<int>{61, 49, 50, 51, 52, 53, 54, 55, 56, 58, 63, 59, 62, 57, 64, 60}));
  // f3 is 16+6=22 and e2 is 8+5=13; at e2, sliderCount counts only the d1 queen and the f1 bishop.
  EXPECT_EQ(position.attacks[White][22].count, 3);  // f3: g1 knight, e2 and g2 pawns
  EXPECT_EQ(position.attacks[White][22].sliderCount, 0);
  EXPECT_EQ(position.attacks[White][13].count, 4);  // e2: king, queen, bishop, knight
  EXPECT_EQ(position.attacks[White][13].sliderCount, 2);
  EXPECT_EQ(position.typeList[WKnight].count, 2);
  // Black's slots begin ListSize after White's, and each list has its king first.
  EXPECT_EQ(position.listCode[0], WKing);
  EXPECT_EQ(position.listCode[ListSize], BKing);
}

struct FenCase {
  const char* fen;
  bool chess960;
  int accepted;
  uint32_t flags;  // setupFlags when accepted
};

// In setupFlags, 0x200 and 0x100 are White's h-side and a-side rights, and 0x080 and 0x040 are
// Black's; the low bits hold the en passant square. Without h-rooks only 0x100|0x040 remain. e6 is
// kept as 45, but e3 with White to move, or e6 with no pawn on e5, is dropped.
const FenCase FenCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 1, 0x3C0},
    {"rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", false, 1, 0x140},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true, 1, 0x3C0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, 1, 0x3C0},  // X-FEN
    {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", false, 1, 0x3C0 | 45},
    {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 2", false, 1, 0x3C0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", false, 1, 0x3C0},  // no pawn
    {"4k3/8/8/8/8/8/8/4K3 b", false, 1, 0},
    {"4k3/8/8/8/8/8/8/4K3 w x", false, 1, 0},
    {"4k3/8/8/8/8/8/8/4K3 x - -", false, 0, 0},
    {"4k3/8/8/8/8/8/8/4KX2 w - -", false, 0, 0},
    {"4k3/8/8/8/8/8/8/4K2R1 w - -", false, 0, 0},
    {"4k3/8/8/8/8/8/8/71p w - -", false, 0, 0},
    {"4k3/8/8/8/8/8/8/9 w - -", false, 0, 0},
    {"", false, 0, 0},
};

TEST(Fen, AcceptanceAndFlags) {
  for (const FenCase& c : FenCases) {
    // chess960 is a global that parseFen reads; in that mode KQkq gives the same flags as HAha.
    chess960 = c.chess960;
    std::string text = std::string(c.fen) + " ";
    // Later fields may be missing or unreadable and the text still passes with no rights, but a
    // bad side letter, an unknown piece letter, a rank other than eight squares, or an empty text
    // gives 0.
    ASSERT_EQ(parseFen(text.c_str()), c.accepted) << c.fen;
    if (c.accepted) {
      EXPECT_EQ(game.setupFlags, c.flags) << c.fen;
    }
  }
  // Cleared so that the tests that follow read standard chess.
  chess960 = 0;
}

TEST(Fen, SearchableSetups) {
  struct {
    const char* fen;
    bool searchable;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", true},
      {"4k3/8/8/8/8/8/8/4KK2 w - -", false},
      {"8/8/8/8/8/8/8/4K3 w - -", false},
      {"P3k3/8/8/8/8/8/8/4K3 w - -", false},
      {"4k3/8/8/8/8/8/8/p3K3 w - -", false},
      {"4k3/8/8/8/8/PPPPPPPP/PPPPPPPP/4K3 w - -", false},  // 17 white pieces
      {"4k3/8/8/8/8/8/8/4K2R b - -", true},
      {"4k3/8/8/8/8/8/8/4R1K1 w - -", false},  // black, not to move, in check
  };
  // Each setup parses; isSearchableSetup then rejects what FEN syntax allows: a missing or doubled
  // king, a pawn on the first or last rank, more than sixteen pieces for a side, or the side not
  // to move in check.
  for (auto c : cases) {
    std::string text = std::string(c.fen) + " ";
    ASSERT_EQ(parseFen(text.c_str()), 1) << c.fen;
    EXPECT_EQ(isSearchableSetup(), c.searchable) << c.fen;
  }
}

// Chess960 castling rights by file letter (Shredder) or by K and Q (X-FEN:
// the outermost rook on that side); both set the same castling squares.
TEST(Fen, Chess960CastlingLettersSetCastlingSquares) {
  const struct {
    const char* fen;
    uint32_t flags;
    // In the first case the b1 king is 2, the a1 and g1 rooks are 1 and 7, and b8 and g8 are 58
    // and 63; 0x280 is both h-side rights.
    int king[ColorNb], rookA[ColorNb], rookH[ColorNb];  // 0: not checked
  } cases[] = {
      {"1r2k1r1/8/8/8/8/8/8/RK4R1 w GAgb - ", 0x3C0, {2, 61}, {1, 58}, {7, 63}},
      {"1r2k1r1/8/8/8/8/8/8/RK4R1 w KQkq - ", 0x3C0, {2, 61}, {1, 58}, {7, 63}},
      // Two rooks on one side: K names the outer one, a letter the inner one.
      {"4k1rr/8/8/8/8/8/8/4K1RR w Kk - ", 0x280, {5, 61}, {0, 0}, {8, 64}},
      {"4k1rr/8/8/8/8/8/8/4K1RR w Gg - ", 0x280, {5, 61}, {0, 0}, {7, 63}},
      {"r1r1k3/8/8/8/8/8/8/R1R1K3 w C - ", 0x100, {5, 0}, {3, 0}, {0, 0}},
      {"r1r1k3/8/8/8/8/8/8/R1R1K3 w Qq - ", 0x140, {5, 61}, {1, 57}, {0, 0}},
      // No rook on the named side: no right.
      {"4k3/8/8/8/8/8/8/R3K3 w Kq - ", 0, {0, 0}, {0, 0}, {0, 0}},
  };
  chess960 = 1;
  for (const auto& c : cases) {
    ASSERT_EQ(parseFen(c.fen), 1) << c.fen;
    EXPECT_EQ(game.setupFlags, c.flags) << c.fen;
    for (int color = White; color <= Black; ++color) {
      // Zero entries are skipped rather than compared, since 0 is no square.
      if (c.king[color]) {
        EXPECT_EQ(castling.kingSquare[color], c.king[color]) << c.fen;
      }
      if (c.rookA[color]) {
        EXPECT_EQ(castling.rookA[color], c.rookA[color]) << c.fen;
      }
      if (c.rookH[color]) {
        EXPECT_EQ(castling.rookH[color], c.rookH[color]) << c.fen;
      }
    }
  }
  chess960 = 0;
}

TEST(MoveText, ParsedAgainstTheGameBoard) {
  struct {
    const char* fen;
    bool chess960;
    const char* text;
    Move expected;
  } cases[] = {
      {"8/4P1k1/8/8/8/8/8/4K2R w K -", false, "e7e8q", makeMoveWord(53, 61, WPawn, 0, WQueen)},
      {"8/4P1k1/8/8/8/8/8/4K2R w K -", false, "e7e8Q", makeMoveWord(53, 61, WPawn, 0, WQueen)},
      {"8/4P1k1/8/8/8/8/8/4K2R w K -", false, "e7e8k", 0},
      {"4k3/8/8/8/8/8/8/4K2R w K -", false, "e7e8", 0},
      {"4k3/8/8/8/8/8/8/4K2R w K -", false, "e1g1", makeMoveWord(5, 7, WKing, 0, 0, MoveCastling)},
      {"4k3/8/8/8/8/8/8/4K2R w K -", false, "e1h1", makeMoveWord(5, 8, WKing, WRook)},
      {"4k3/8/8/8/8/8/8/4K2R w H -", true, "e1h1", makeMoveWord(5, 8, WKing, 0, 0, MoveCastling)},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", false, "e5d6",
       makeMoveWord(37, 44, WPawn, BPawn, 0, MoveEnPassant)},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", false, "E2E4", makeMoveWord(13, 29, WPawn, 0, 0, MoveDoubleStep)},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", false, "e2e", 0},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", false, "e2e4xx", 0},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", false, "i2i4", 0},
  };
  // parseMoveText takes the pieces from the board parseFen just set, so e1h1 is a king taking its
  // own rook in standard chess but castling in Chess960 with the H right; e7e8 from an empty
  // square and a king promotion give 0.
  for (auto c : cases) {
    chess960 = c.chess960;
    std::string text = std::string(c.fen) + " ";
    ASSERT_EQ(parseFen(text.c_str()), 1);
    EXPECT_EQ(parseMoveText(c.text, White), c.expected) << c.text;
  }
  chess960 = 0;
}

TEST(MoveText, Formats) {
  struct {
    Move m;
    const char* uciText;
    const char* longText;
  } cases[] = {
      {makeMoveWord(7, 22, WKnight), " g1f3", " Ng1-f3"},
      {makeMoveWord(29, 36, WPawn, BPawn), " e4d5", " e4xd5"},
      {makeMoveWord(53, 61, WPawn, 0, WQueen), " e7e8q", " e7-e8Q"},
      {makeMoveWord(12, 3, BPawn, WRook, BKnight), " d2c1n", " d2xc1N"},
      {makeMoveWord(5, 7, WKing, 0, 0, MoveCastling), " e1g1", " O-O"},
      {makeMoveWord(61, 57, BKing, 0, 0, MoveCastling), " e8a8", " O-O-O"},
      {0, " 0000", nullptr},
  };
  for (auto c : cases) {
    char buf[16];
    // Each text starts with a space and the return value is its length; castling prints its own
    // to-square in UCI form, e1g1 or e8a8, and O-O or O-O-O in the long form.
    EXPECT_EQ(formatMoveUci(c.m, buf), int(std::strlen(c.uciText)));
    EXPECT_STREQ(buf, c.uciText);
    if (!c.longText) continue;
    EXPECT_EQ(formatMoveLong(c.m, buf), int(std::strlen(c.longText)));
    EXPECT_STREQ(buf, c.longText);
  }
}

// Each move is checked by legalGameMove and applied to the game record; only the final
// loadSearchBoard brings position up to that board.
void playGame(std::initializer_list<const char*> moves) {
  setStartPosition();
  newGame();
  for (const char* text : moves) {
    Move m = legalGameMove(position, parseMoveText(text, sideToMove()));
    ASSERT_NE(m, 0u) << text;
    applyGameMove(m);
  }
  loadSearchBoard(position);
}

TEST(Game, DoubleStepLeavesTheEnPassantTargetAndTheKey) {
  playGame({"e2e4"});
  // All rights remain, and the low bits hold e3, 16+5=21.
  EXPECT_EQ(currentEntry().flags, 0x3C0u | 21);
  uint32_t key[2];
  computeKeys(game.board, key);
  // The newest history key matches key[1] computed from the board.
  EXPECT_EQ(game.keyHistory.back(), key[1]);
  EXPECT_EQ(game.keyHistory.size(), 5u);  // three zeros, start, after e2e4
}

TEST(Game, RepetitionStackHoldsKeysSinceTheLastIrreversibleMove) {
  playGame({"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"});
  PlyState& root = prepareRootBoard(position);
  // e2e4 is a pawn move, so the window starts after it, and the four knight moves put the top four
  // entries past the base.
  EXPECT_EQ(position.repetitionTop - root.repetitionBase, 4);
  playGame({"g1f3", "g8f6", "f3g1", "f6g8"});
  PlyState& again = prepareRootBoard(position);
  ASSERT_EQ(position.repetitionTop - again.repetitionBase, 4);
  // The knight moves restore the start position, so the oldest key in the window equals the
  // newest, which is the root's own key[1].
  EXPECT_EQ(again.repetitionBase[0], *position.repetitionTop);
  EXPECT_EQ(*position.repetitionTop, again.key[1]);
}

TEST(Game, CastlingMovesBothPiecesAndDropsRights) {
  playGame({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "f8c5", "f1e1", "e8g8"});
  EXPECT_EQ(game.board[7], WKing);
  EXPECT_EQ(game.board[5], WRook);  // castled to f1, then f1e1
  EXPECT_EQ(game.board[6], 0);
  EXPECT_EQ(game.board[63], BKing);
  EXPECT_EQ(game.board[62], BRook);
  // Both kings have castled, so no rights are left, and no double step sets the low bits.
  EXPECT_EQ(currentEntry().flags, 0u);
}

TEST(Game, IllegalMoveTextIsNotALegalGameMove) {
  setStartPosition();
  newGame();
  // Refused are a three-square push, moves onto or through White's own pawns, a knight move of the
  // wrong shape, castling with f1 and g1 occupied, and a black move on White's turn.
  for (const char* text : {"e2e5", "e1e2", "g1g3", "a1a3", "e1g1", "e7e5"})
    EXPECT_EQ(legalGameMove(position, parseMoveText(text, sideToMove())), 0u) << text;
  EXPECT_NE(legalGameMove(position, parseMoveText("g1f3", White)), 0u);
}

TEST(Game, LongGamesGrowTheHistory) {
  setStartPosition();
  newGame();
  const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  // No move in the cycle captures or moves a pawn, so only the cap stops the window at 100 keys.
  for (int i = 0; i < 1000; ++i) applyGameMove(legalGameMove(position, parseMoveText(cycle[i % 4], sideToMove())));
  EXPECT_EQ(game.current, 1000);
  loadSearchBoard(position);
  PlyState& root = prepareRootBoard(position);
  EXPECT_EQ(position.repetitionTop - root.repetitionBase, 100);  // capped
}

}  // namespace
