// The capture scorer that orders the tactical list, on positions where the
// outcome is clear.
#include <gtest/gtest.h>

#include "board/setup.h"
#include "search/ordering.h"
#include "board_fixture.h"

namespace {

TEST(ScoreCapture, GainOrEstimatedLoss) {
  struct {
    const char* fen;
    const char* move;
    int32_t score;
  } cases[] = {
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", "e4d5", 1055},            // undefended queen
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1d5", 100 - 1055},      // queen for a pawn
      {"4k3/8/2p5/3n4/8/4N3/8/4K3 w - -", "e3d5", 0},              // knight for knight
      {"4k3/8/2p5/3b4/8/4N3/8/3RK3 w - -", "d1d5", 100 - 541 + 325},  // supported rook
      {"3rk3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", -101},              // promotion en prise
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", 1055 - 100},         // free promotion
      {"4k3/8/2p5/3p4/8/8/3Q4/3RK3 w - -", "d2d5", 100 - 1055 + 100},  // x-ray, still losing
      {"4k3/8/5n2/3p4/2B5/1Q6/8/4K3 w - -", "c4d5", (100 - 325) / 16},  // x-ray, even trade
  };
  for (auto c : cases) {
    PlyState& root = setupFen(c.fen);
    EXPECT_EQ(scoreCapture(position, findMove(root, c.move)), c.score) << c.fen << " " << c.move;
  }
}

}  // namespace
