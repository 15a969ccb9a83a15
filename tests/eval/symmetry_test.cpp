// The evaluation of a position and of its colour-flipped twin (board
// mirrored by rank, colours, side to move, castling and en passant
// exchanged) must be the same for the side to move, over many positions:
// the bench positions and positions reached from them by random play.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board_fixture.h"
#include "eval/evaluate.h"
#include "eval_fixture.h"
#include "tools/tools.h"

namespace {

using SymmetryTest = EvalTest;

constexpr int WalksPerPosition = 3;
constexpr int WalkPlies = 40;
constexpr int KeepEvery = 6;

// Endings the recognisers answer, and the set-ups of the root patterns.
const char* const SpecialPositions[] = {
    "8/8/8/4k3/8/8/8/KBN5 w - - 0 1",            // bishop and knight
    "8/8/3k4/8/2b5/8/8/R3K3 b - - 0 1",          // rook against bishop
    "8/8/8/8/8/1k6/2p5/K3Q3 w - - 0 1",          // queen against pawn
    "8/8/2k5/8/1PK5/8/8/8 b - - 0 1",            // king and pawn
    "3k4/8/8/2KP4/8/8/1r6/4R3 w - - 0 1",        // rook and pawn against rook
    "8/4k3/8/3PK3/3B4/8/8/5n2 w - - 0 1",        // minor and pawn against minor
    "7k/8/6KP/7P/8/8/8/1B6 w - - 0 1",           // wrong bishop
    "8/3k4/8/8/8/2K5/1PPR4/8 b - - 0 1",          // a pawn up
    "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/4P3/2NP1N2/PPPQ1PPP/2KR1B1R w - - 0 8",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PP4/2N2NP1/PP2PPBP/R1BQ1RK1 w - - 0 7",
};

// Bench and special positions and every few plies of fixed-seed random
// walks from them.
std::vector<std::string> samplePositions() {
  std::vector<std::string> starts(benchPositions().begin(), benchPositions().end());
  starts.insert(starts.end(), std::begin(SpecialPositions), std::end(SpecialPositions));
  std::vector<std::string> fens;
  std::mt19937 rng(20261213);
  for (const std::string& start : starts) {
    fens.push_back(start);
    for (int walk = 0; walk < WalksPerPosition; ++walk) {
      PlyState* node = &setupEval(start);
      for (int ply = 1; ply <= WalkPlies && node->plyIndex + 1 < MaxPly; ++ply) {
        const std::vector<Move> moves = legalMoves(*node);
        if (moves.empty()) break;
        node->move = moves[rng() % moves.size()];
        node = makeMove(position, *node);
        if (ply % KeepEvery == 0) fens.push_back(fenOf(position, *node));
      }
    }
  }
  return fens;
}

int32_t exactScore(const std::string& fen, const EvalSettings& settings) {
  PlyState& root = setupEval(fen, settings);
  return evaluatePosition(root, ExactAlpha, ExactBeta, -1);
}

TEST_F(SymmetryTest, FlippedPositionsScoreAlikeForTheSideToMove) {
  const std::vector<std::string> fens = samplePositions();
  ASSERT_GE(fens.size(), 300u);
  EvalSettings weighted;
  weighted.kingSafetyPct = 150;
  weighted.pawnStructurePct = weighted.pawnStructureEndgamePct = 70;
  weighted.passedPawnsPct = weighted.passedPawnsEndgamePct = 130;
  weighted.centerControlPct = 75;
  int failures = 0;
  for (const std::string& fen : fens) {
    for (const EvalSettings& s : {EvalSettings{}, weighted}) {
      const int32_t v = exactScore(fen, s);
      const std::string flipped = flipFen(fen);
      const int32_t w = exactScore(flipped, s);
      EXPECT_EQ(w, v) << fen << " / " << flipped;
      if (w != v && ++failures >= 10) return;  // enough to go on
    }
  }
}

}  // namespace
