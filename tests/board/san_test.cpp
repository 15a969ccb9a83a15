// Reading Standard Algebraic Notation against the legal moves.
#include <gtest/gtest.h>

#include "board/game.h"
#include "board/san.h"
#include "board_fixture.h"

namespace {

struct SanCase {
  const char* fen;
  bool chess960;
  const char* san;
  const char* uci;  // "" when the text must be refused
  Move flags;       // flag bits the move must carry
};

constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Queens on e4, h4 and h1 all reach e1.
constexpr const char* ThreeQueens = "2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 1";
// Rooks a1 and h1 both reach d1; a1 and a5 both reach a3.
constexpr const char* ThreeRooks = "4k3/8/8/R7/8/8/4K3/R6R w - - 0 1";
constexpr const char* EnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
constexpr const char* NoEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1";
constexpr const char* Promotion = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* BlackPromotion = "4k3/8/8/8/8/8/6p1/4K2R b - - 0 1";
constexpr const char* Castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* BlackCastles = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
// Chess960: king g1 between rooks b1 and h1; h-side castling leaves the king where it is.
constexpr const char* Castles960 = "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1";
// The e2 knight is pinned, so only the b1 knight can go to c3.
constexpr const char* Pinned = "4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1";
constexpr const char* PawnTakes = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";

const SanCase SanCases[] = {
    {Start, false, "e4", "e2e4", MoveDoubleStep},
    {Start, false, "Nf3", "g1f3", 0},
    {Start, false, "Nf3!?", "g1f3", 0},
    {Start, false, "e4!!", "e2e4", 0},
    {Start, false, "e3?", "e2e3", 0},
    {Start, false, "Ng1-f3", "g1f3", 0},
    {Start, false, "e5", "", 0},
    {Start, false, "Nf4", "", 0},
    {Start, false, "Nxf3", "", 0},  // nothing to take
    {Start, false, "nf3", "", 0},
    {Start, false, "", "", 0},
    {Start, false, "x", "", 0},
    {Start, false, "--", "", 0},
    {Start, false, "e9", "", 0},
    {Start, false, "i4", "", 0},
    {Start, false, "O-O-O-O", "", 0},

    {ThreeQueens, false, "Qh4e1", "h4e1", 0},
    {ThreeQueens, false, "Qh4xe1+", "", 0},  // e1 is empty
    {ThreeQueens, false, "Qh4e1+", "h4e1", 0},
    {ThreeQueens, false, "Qee1#", "e4e1", 0},
    {ThreeQueens, false, "Q1e1", "h1e1", 0},
    {ThreeQueens, false, "Qhe1", "", 0},  // h4 or h1
    {ThreeQueens, false, "Q4e1", "", 0},  // h4 or e4
    {ThreeQueens, false, "Qe1", "", 0},

    {ThreeRooks, false, "Rad1", "a1d1", 0},
    {ThreeRooks, false, "Rhd1", "h1d1", 0},
    {ThreeRooks, false, "Rd1", "", 0},
    {ThreeRooks, false, "R1a3", "a1a3", 0},
    {ThreeRooks, false, "R5a3", "a5a3", 0},
    {ThreeRooks, false, "Ra3", "", 0},
    {ThreeRooks, false, "Raa3", "", 0},  // a file shared by both
    {ThreeRooks, false, "Rh4", "h1h4", 0},

    {EnPassant, false, "exd6", "e5d6", MoveEnPassant},
    {EnPassant, false, "exd6e.p.", "e5d6", MoveEnPassant},
    {EnPassant, false, "ed6", "e5d6", MoveEnPassant},
    {EnPassant, false, "d6", "", 0},
    {NoEnPassant, false, "exd6", "", 0},

    {Promotion, false, "bxa8=Q+", "b7a8q", 0},
    {Promotion, false, "bxa8Q", "b7a8q", 0},
    {Promotion, false, "bxa8=N", "b7a8n", 0},
    {Promotion, false, "b8=R", "b7b8r", 0},
    {Promotion, false, "b8Q+", "b7b8q", 0},
    {Promotion, false, "b8=b", "b7b8b", 0},
    {Promotion, false, "b8", "", 0},
    {Promotion, false, "bxa8", "", 0},
    {Promotion, false, "b8=K", "", 0},
    {Promotion, false, "b8=", "", 0},
    {Promotion, false, "Kd2=Q", "", 0},
    {BlackPromotion, false, "gxh1=Q+", "g2h1q", 0},
    {BlackPromotion, false, "g1N", "g2g1n", 0},

    {Castles, false, "O-O", "e1g1", MoveCastling},
    {Castles, false, "O-O-O", "e1c1", MoveCastling},
    {Castles, false, "0-0", "e1g1", MoveCastling},
    {Castles, false, "0-0-0+", "e1c1", MoveCastling},
    {Castles, false, "Kg1", "", 0},
    {Castles, false, "O-0", "", 0},
    {BlackCastles, false, "O-O", "e8g8", MoveCastling},
    {BlackCastles, false, "0-0-0", "e8c8", MoveCastling},
    {Castles960, true, "O-O", "g1h1", MoveCastling},
    {Castles960, true, "O-O-O", "g1b1", MoveCastling},
    {Castles960, true, "Kh1", "", 0},
    {Castles960, true, "Kf1", "g1f1", 0},

    {Pinned, false, "Nc3", "b1c3", 0},
    {Pinned, false, "Nbc3", "b1c3", 0},
    {Pinned, false, "Nec3", "", 0},

    {PawnTakes, false, "exd5", "e4d5", 0},
    {PawnTakes, false, "ed5", "e4d5", 0},
    {PawnTakes, false, "d5", "", 0},  // a push, and d5 is taken
    {PawnTakes, false, "Pe5", "e4e5", 0},
};

TEST(San, ReadsTrickyMovesAndRefusesBadOnes) {
  for (const SanCase& c : SanCases) {
    PlyState& root = setupFen(c.fen, c.chess960);
    const Move m = parseSan(position, root, c.san);
    const std::string expected = c.uci;
    if (expected.empty()) {
      EXPECT_EQ(m, 0u) << c.san << " in " << c.fen << " read as " << uci(m);
      continue;
    }
    ASSERT_NE(m, 0u) << c.san << " in " << c.fen;
    EXPECT_EQ(uci(m), expected) << c.san << " in " << c.fen;
    EXPECT_EQ(m & c.flags, c.flags) << c.san << " in " << c.fen;
    // The move is the generator's own word, ready for applyGameMove.
    EXPECT_EQ(m, findMove(root, expected)) << c.san;
  }
  chess960 = 0;
}

}  // namespace
