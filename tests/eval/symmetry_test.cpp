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
#include "frontend/bench_mode.h"

namespace {

using SymmetryTest = EvalTest;

constexpr int WalksPerPosition = 3;
constexpr int WalkPlies = 40;
constexpr int KeepEvery = 6;

// Bench positions and every few plies of fixed-seed random walks from them.
std::vector<std::string> samplePositions() {
  std::vector<std::string> fens;
  std::mt19937 rng(20261213);
  for (const char* start : benchPositions()) {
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
