// "position" on the game record and the search board, in process.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/game.h"
#include "board/setup.h"
#include "board/validate.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "uci_fixture.h"

namespace {

using PositionCommand = UciTest;

// Squares count a1 as 1, with files stepping by one and ranks by eight, so e4 is 5 + 24 = 29 and
// h4 at the FEN test is 32.
constexpr int A1 = 1, C1 = 3, D1 = 4, E1 = 5, F1 = 6, G1 = 7, E2 = 13, E4 = 29, E5 = 37,
              E7 = 53, C8 = 59, D8 = 60;

// from-to pairs of the moves in the game history.
std::vector<std::pair<int, int>> playedMoves() {
  std::vector<std::pair<int, int>> moves;
  // History slots run from 1 to game.current; slot 0 holds no played move.
  for (int i = 1; i <= game.current; ++i)
    moves.emplace_back(moveFrom(game.history[i].move), moveTo(game.history[i].move));
  return moves;
}

// The search board must be what the game board is, and built consistently.
void expectSearchBoardLoaded() {
  // Compares SquareNb bytes of the two boards, then checks the search position against the root
  // data that prepareRoot builds from it.
  EXPECT_EQ(std::memcmp(position.board, game.board, SquareNb), 0);
  const char* why = nullptr;
  EXPECT_TRUE(positionIsConsistent(position, prepareRoot(position), &why)) << why;
}

TEST_F(PositionCommand, SkipsUnreadableWordAndPlaysTheRest) {
  // "xyz" cannot be read as a move, so it is skipped and both real moves are played.
  run("position startpos moves e2e4 xyz e7e5");
  EXPECT_EQ(playedMoves(), (std::vector<std::pair<int, int>>{{E2, E4}, {E7, E5}}));
  EXPECT_EQ(game.board[E4], WPawn);
  EXPECT_EQ(game.board[E5], BPawn);
  expectSearchBoardLoaded();
}

TEST_F(PositionCommand, SkipsIllegalMoveAndPlaysTheRest) {
  // e2e5 reads as a move but no pawn moves three squares.
  run("position startpos moves e2e5 e2e4");
  EXPECT_EQ(playedMoves(), (std::vector<std::pair<int, int>>{{E2, E4}}));
  expectSearchBoardLoaded();
}

TEST_F(PositionCommand, MovesOnlyAfterTheMovesWord) {
  // Each line runs after a one-move game. A reset to game.current 0 shows that moves after an
  // unknown word, or an empty move list, play nothing. A bare "fen" with no FEN is refused and
  // keeps the one move.
  for (const char* line : {"position startpos e2e4", "position startpos moves",
                           "position something moves e2e4", "position fen"}) {
    run("position startpos moves d2d4");
    run(line);
    if (std::string(line) == "position fen") {
      EXPECT_EQ(game.current, 1) << line;  // refused: the old game stays
    } else {
      EXPECT_EQ(game.current, 0) << line;
      EXPECT_EQ(game.board[E2], WPawn) << line;
    }
    expectSearchBoardLoaded();
  }
}

TEST_F(PositionCommand, NoWordChangesNothing) {
  run("position startpos moves e2e4");
  std::vector<uint32_t> keys = game.keyHistory;
  // A bare "position" prints nothing and keeps the game and its key history.
  EXPECT_EQ(run("position"), "");
  EXPECT_EQ(game.current, 1);
  EXPECT_EQ(game.keyHistory, keys);
}

TEST_F(PositionCommand, StandardCastlingMovesKingAndRook) {
  // Standard notation gives the king's own target square; the rook goes to f1 for e1g1 and to d8
  // for e8c8.
  run("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8");
  EXPECT_EQ(game.current, 2);
  EXPECT_EQ(game.board[G1], WKing);
  EXPECT_EQ(game.board[F1], WRook);
  EXPECT_EQ(game.board[E1], Empty);
  EXPECT_EQ(game.board[C8], BKing);
  EXPECT_EQ(game.board[D8], BRook);
  expectSearchBoardLoaded();
}

TEST_F(PositionCommand, Chess960CastlingIsKingOntoRook) {
  // The castling letter G names the rook's file. With Chess960 on, f1g1 moves the king onto its
  // rook's square and ends with the king on g1 and the rook on f1.
  const char* line = "position fen k3r3/8/8/8/8/6p1/6P1/5KRB w G - 0 1 moves f1g1";
  run(line);  // without Chess960: no right, and f1g1 is no legal move
  EXPECT_EQ(game.current, 0);
  run("setoption name UCI_Chess960 value true");
  run(line);
  ASSERT_EQ(game.current, 1);
  EXPECT_EQ(game.board[G1], WKing);
  EXPECT_EQ(game.board[F1], WRook);
  expectSearchBoardLoaded();
}

TEST_F(PositionCommand, FenAndMovesFollowingIt) {
  // Black is to move in the FEN, so one reply leaves White to move with one move in the record.
  run("position fen rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2 moves d8h4");
  EXPECT_EQ(game.current, 1);
  EXPECT_EQ(sideToMove(), White);
  EXPECT_EQ(game.board[32], BQueen);  // h4
  expectSearchBoardLoaded();
}

// Copies of the game record and the castling geometry taken before a refused FEN, for comparison
// afterwards.
struct Snapshot {
  GameRecord game;
  CastlingGeometry castling;
};

Snapshot snapshot() { return Snapshot{game, castling}; }

void expectUnchanged(const Snapshot& s) {
  EXPECT_EQ(std::memcmp(game.board, s.game.board, SquareNb), 0);
  EXPECT_EQ(game.setupSide, s.game.setupSide);
  EXPECT_EQ(game.setupFlags, s.game.setupFlags);
  EXPECT_EQ(game.current, s.game.current);
  EXPECT_EQ(game.keyHistory, s.game.keyHistory);
  EXPECT_EQ(std::memcmp(&castling, &s.castling, sizeof castling), 0);
  // History is compared up to the current move only.
  for (int i = 0; i <= game.current; ++i) {
    EXPECT_EQ(game.history[i].move, s.game.history[i].move);
    EXPECT_EQ(game.history[i].flags, s.game.history[i].flags);
  }
}

TEST_F(PositionCommand, RefusedFenKeepsTheWholePreviousGame) {
  // A Chess960 game, so that a reader that resets the castling squares
  // before the refusal would show.
  run("setoption name UCI_Chess960 value true");
  // Castling rooks on b and g files make the geometry differ from the standard one, so any reset
  // would be seen.
  run("position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1 moves e2e4");
  ASSERT_EQ(game.current, 1);
  Snapshot before = snapshot();
  const char* refused[] = {
      "k7/8/8/8/8/8/8/R3K2R w KQ - 0 1",  // read to the end, then refused: Black in check
      "rnbqkbnr/pppp?ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "4k3/8/8/8/8/8/8/4K2P w - - 0 1",
  };
  for (const char* fen : refused) {
    // The moves after a refused FEN are not played either, and the refusal echoes the FEN text.
    std::string out = run(std::string("position fen ") + fen + " moves e7e5");
    EXPECT_EQ(out, std::string("info string refused FEN: ") + fen + "\n");
    expectUnchanged(before);
    expectSearchBoardLoaded();
  }
}

}  // namespace
