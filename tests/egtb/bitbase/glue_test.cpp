// The search's bitbase probe: the board read into bitbase codes, the side
// to move, en passant only when it can be taken, the piece limit, castling,
// and the verdict as a score.
#include "egtb/probe.h"

#include <gtest/gtest.h>

#include <string>

#include "bb_fixture.h"
#include "board_fixture.h"
#include "egtb/bitbase/datasets.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "eval/terms.h"

namespace {

TEST(BitbaseGlue, SearchScoresFromTheBitbases) {
  UnloadAll();
  // krk: White to move wins, Black to move loses. kpkp: White to move
  // draws, Black to move wins, and after White takes en passant (kpk,
  // Black to move) Black loses.
  std::vector<TbeEntry> data = {{"krk.wtm0w", constantSegment(16, BitbaseWin)},
                                {"krk.btm0w", constantSegment(16, BitbaseLoss)},
                                {"kpk.btm0w", constantSegment(17, BitbaseLoss)}};
  for (int n = 0; n < 8; ++n) {
    data.push_back({"kpkp.wtm" + std::to_string(n) + "w", constantSegment(20, BitbaseDraw)});
    data.push_back({"kpkp.btm" + std::to_string(n) + "w", constantSegment(20, BitbaseWin)});
  }
  const std::string file = tbeFileBytes(data);
  ASSERT_EQ(loadDatasetBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 1);
  EXPECT_EQ(bitbasePieceLimit(), 4);

  const struct {
    const char* fen;
    int32_t expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", BitbaseWinScore},
      {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", -BitbaseWinScore},
      // Black's rook: the same data with colours exchanged.
      {"4k3/8/8/8/8/8/r7/4K3 b - - 0 1", BitbaseWinScore},
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", -BitbaseWinScore},
      // The tables know no castling.
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", DatabaseNotCovered},
      // Only exd6 wins; without the target the stored draw stands.
      {"7k/8/8/3pP3/8/8/8/K7 w - d6 0 1", BitbaseWinScore},
      {"7k/8/8/3pP3/8/8/8/K7 w - - 0 1", 0},
      {"7k/8/8/P2p4/8/8/8/K7 w - d6 0 1", 0},
      // Beyond the largest set, or a material none covers.
      {"4k3/8/8/8/8/8/1q6/RR2K2N w - - 0 1", DatabaseNotCovered},
      {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", DatabaseNotCovered},
  };
  for (const auto& c : cases) {
    PlyState& ps = setupFen(c.fen);
    EXPECT_EQ(probeBitbases(position, ps), c.expected) << c.fen;
  }
  UnloadAll();
  EXPECT_EQ(probeBitbases(position, setupFen(cases[0].fen)), DatabaseNotCovered);
}

// A won or lost verdict fixes the material sum; the other terms stay, so
// that among won positions the search still finds the way forward.
TEST(BitbaseGlue, AVerdictInTheEvaluationKeepsThePositionalTerms) {
  UnloadAll();
  const std::string file = tbeFileBytes({{"krk.wtm0w", constantSegment(16, BitbaseWin)},
                                         {"krk.btm0w", constantSegment(16, BitbaseLoss)}});
  ASSERT_EQ(loadDatasetBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 1);
  const struct {
    const char* fen;
    int32_t materialSum;  // White's view
  } cases[] = {
      {"8/8/3k4/8/8/8/1R6/4K3 w - - 0 1", 1000},
      {"8/R7/8/8/3k4/8/8/4K3 b - - 0 1", 1000},
      {"4k3/8/8/8/8/8/r7/1K6 w - - 0 1", -1000},
  };
  for (const auto& c : cases) {
    EvalTrace plain{}, known{};
    setupFen(c.fen);
    bitbaseProbeInEval = false;
    traceEvaluation(prepareRoot(position), plain);
    bitbaseProbeInEval = true;
    traceEvaluation(prepareRoot(position), known);
    bitbaseProbeInEval = false;
    EXPECT_EQ(known.endingRule, EndingBitbase) << c.fen;
    EXPECT_EQ(known.materialAndTempo, c.materialSum) << c.fen;
    EXPECT_NE(plain.rooks, 0) << c.fen;
    EXPECT_EQ(known.rooks, plain.rooks) << c.fen;
    EXPECT_EQ(known.kingSafety, plain.kingSafety) << c.fen;
    EXPECT_EQ(known.late, plain.late) << c.fen;
  }
  UnloadAll();
}

}  // namespace
