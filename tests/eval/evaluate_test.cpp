// The driver: cache use and stamps, dead draws, the lazy exit, the quick
// exit of evaluatePosition, perpetual-check damping and colour symmetry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/setup.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/root.h"
#include "eval_fixture.h"

namespace {

constexpr uint32_t CacheEntries = 1024;

class DriverTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    setEvalCacheMemory(White, cache[White], CacheEntries);
    setEvalCacheMemory(Black, cache[Black], CacheEntries);
    clearEvalCache();
  }
  EvalCacheEntry cache[ColorNb][CacheEntries];
};

const char* const MiddlegameFen = "r4rk1/pppq1b2/2n5/8/3P4/2N5/PPPQ1B2/R4RK1 w - - 0 1";
const char* const KnightOnlyFen = "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1";
constexpr int32_t Planted = 1234;

int32_t fullValue(PlyState& ply) {
  int drawFlag = 0;
  return evaluate(ply, materialScore(ply), ExactAlpha, ExactBeta, drawFlag, -1);
}

TEST_F(DriverTest, ANullWindowReadsTheCacheTheExactWindowNever) {
  PlyState& root = setupEval(MiddlegameFen);
  const int32_t truth = fullValue(root);
  EXPECT_EQ(probeEvalCache(root).hit, EvalCacheFull);
  storeEvalCache(root, Planted, false, false);
  int drawFlag = 0;
  const int32_t m = materialScore(root);
  EXPECT_EQ(evaluate(root, m, 0, 1, drawFlag, -1), Planted);
  EXPECT_EQ(evaluate(root, m, -100, 100, drawFlag, -1), Planted);
  EXPECT_EQ(evaluate(root, m, ExactAlpha, ExactBeta, drawFlag, -1), truth);
}

TEST_F(DriverTest, AChangedWeightOptionInvalidatesCachedScores) {
  PlyState& root = setupEval(MiddlegameFen);
  const int32_t truth = fullValue(root);
  storeEvalCache(root, Planted, false, false);
  EvalSettings s;
  s.test2 = 1;
  PlyState& again = setupEval(MiddlegameFen, s);
  int drawFlag = 0;
  EXPECT_EQ(evaluate(again, materialScore(again), 0, 1, drawFlag, -1), truth);
  // Back to the old settings, the old entry (rewritten by that call) counts again.
  storeEvalCache(again, Planted, false, false);
  PlyState& back = setupEval(MiddlegameFen);
  EXPECT_NE(evaluate(back, materialScore(back), 0, 1, drawFlag, -1), Planted);
}

TEST_F(DriverTest, TheWarningMarkTravelsWithTheEntry) {
  PlyState& root = setupEval(MiddlegameFen);
  storeEvalCache(root, Planted, false, true);
  root.evalWarning = 0;
  int drawFlag = 0;
  EXPECT_EQ(evaluate(root, materialScore(root), 0, 1, drawFlag, -1), Planted);
  EXPECT_EQ(root.evalWarning, 1);
}

TEST_F(DriverTest, ADeadDrawIsZeroAndLeavesNoCacheEntry) {
  for (const char* fen : {KnightOnlyFen, "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
                          "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "2b1k3/8/8/8/8/8/8/4K3 w - - 0 1"}) {
    PlyState& root = setupEval(fen);
    resetEvalExtremes();
    int drawFlag = 0;
    EXPECT_EQ(evaluate(root, materialScore(root), 0, 1, drawFlag, 0), 0) << fen;
    EXPECT_EQ(drawFlag, 1) << fen;
    EXPECT_EQ(probeEvalCache(root).hit, EvalCacheMiss) << fen;
    EXPECT_EQ(evaluatePosition(root, ExactAlpha, ExactBeta, 0), 0) << fen;
    // The extremes learn the draw's positional part, -m.
    EXPECT_EQ(evalMax[root.side], -materialScore(root)) << fen;
  }
}

TEST_F(DriverTest, MatingMaterialIsNoDraw) {
  for (const char* fen : {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", "4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1",
                          "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"}) {
    PlyState& root = setupEval(fen);
    int drawFlag = 0;
    evaluate(root, materialScore(root), ExactAlpha, ExactBeta, drawFlag, -1);
    EXPECT_EQ(drawFlag, 0) << fen;
  }
}

TEST_F(DriverTest, LazyExitStoresAPartialEntryAndLeavesTheExtremes) {
  PlyState& root = setupEval(MiddlegameFen);
  const int32_t full = fullValue(root);  // records the late terms' range
  clearEvalCache();
  const int32_t m = materialScore(root);
  const int32_t maxBefore = evalMax[root.side];
  int drawFlag = 0;
  // Far above anything this position can reach.
  evaluate(root, m, 5000, 5001, drawFlag, 0);
  const EvalCacheProbe p = probeEvalCache(root);
  EXPECT_EQ(p.hit, EvalCachePartial);
  EXPECT_EQ(evalMax[root.side], maxBefore);
  // A partial entry never ends a later evaluation by itself, and inside the
  // margin the evaluation completes and stores a full entry.
  storeEvalCache(root, p.score, true, false);
  evaluate(root, m, m + full - 1, m + full, drawFlag, 0);
  EXPECT_EQ(probeEvalCache(root).hit, EvalCacheFull);
}

TEST_F(DriverTest, TheQuickExitNeedsAQueenOrTwoPieces) {
  struct Case {
    const char* fen;
    bool quick;
  };
  const Case cases[] = {{MiddlegameFen, true},
                        {"4k3/pp6/8/8/8/8/PP6/1N2K3 w - - 0 1", false},
                        {"4k3/pp6/8/8/8/8/PP6/1N2KB2 w - - 0 1", true},
                        {"3qk3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", true}};
  for (const Case& c : cases) {
    PlyState& root = setupEval(c.fen);
    PlyState& ply = position.ply[2];  // same side to move, beyond the root's children
    const int idx = ply.plyIndex;
    ply = root;
    ply.plyIndex = uint8_t(idx);
    evalMax[White] = evalMax[Black] = -5000;
    evalMin[White] = evalMin[Black] = -5000;
    restMax = restMin = 0;
    const int32_t m = materialScore(ply);
    const int32_t v = evaluatePosition(ply, m + 100, m + 101, -1);
    if (c.quick)
      EXPECT_EQ(v, m) << c.fen;
    else
      EXPECT_NE(v, m) << c.fen;
  }
}

// Plies 1, 3, 5, 7 and 9 before ply 10 in check, the repetition stack nine
// keys deep: the side to move at ply 10 has checked with its last five moves.
PlyState& checkingLine(PlyState& root, int checksMissing) {
  for (int i = 1; i <= 10; ++i) {
    PlyState& p = position.ply[i];
    const uint8_t idx = p.plyIndex, side = p.side;
    p = root;
    p.plyIndex = idx;
    p.side = side;
    p.flags = (i % 2 == 1 && i != checksMissing) ? FlagInCheck : 0;
  }
  PlyState& node = position.ply[10];
  node.repetitionBase = position.repetition;
  position.repetitionTop = position.repetition + 9;
  return node;
}

TEST_F(DriverTest, PerpetualChecksOfTheSideBehindAreDamped) {
  // White is a rook down and to move (ply 10 has the root's side).
  PlyState& root = setupEval("r5k1/ppp2ppp/8/8/8/8/PPP2PPP/6K1 w - - 0 1");
  PlyState& quiet = checkingLine(root, 1);
  const int32_t m = materialScore(quiet);
  ASSERT_LT(m, 0);
  const int32_t plain = evaluatePosition(quiet, ExactAlpha, ExactBeta, -1);
  PlyState& checking = checkingLine(root, 0);
  const int32_t damped = evaluatePosition(checking, ExactAlpha, ExactBeta, -1);
  const int32_t sum = plain - m;
  EXPECT_EQ(damped, m + (sum * 80 + m * (80 - 100)) / 100);
  EXPECT_GT(damped, plain);  // 80 percent of a negative score
  // Ahead, the checks are no perpetual.
  PlyState& ahead = setupEval("6k1/ppp2ppp/8/8/8/8/PPP2PPP/R5K1 w - - 0 1");
  const int32_t aheadPlain = evaluatePosition(checkingLine(ahead, 1), ExactAlpha, ExactBeta, -1);
  EXPECT_EQ(evaluatePosition(checkingLine(ahead, 0), ExactAlpha, ExactBeta, -1), aheadPlain);
}

TEST_F(DriverTest, TheRepetitionStackMustReachBackNinePlies) {
  PlyState& root = setupEval("r5k1/ppp2ppp/8/8/8/8/PPP2PPP/6K1 w - - 0 1");
  const int32_t plain = evaluatePosition(checkingLine(root, 1), ExactAlpha, ExactBeta, -1);
  PlyState& node = checkingLine(root, 0);
  node.repetitionBase = position.repetition + 1;  // an irreversible move eight plies ago
  EXPECT_EQ(evaluatePosition(node, ExactAlpha, ExactBeta, -1), plain);
}

TEST_F(DriverTest, TheExtremesStayAntisymmetric) {
  PlyState& root = setupEval(MiddlegameFen);
  int drawFlag = 0;
  const int32_t v = evaluate(root, materialScore(root), ExactAlpha, ExactBeta, drawFlag, 0);
  EXPECT_EQ(evalMax[root.side], v);
  EXPECT_EQ(evalMin[root.side], v);
  EXPECT_EQ(evalMax[1 - root.side], -v);
  EXPECT_EQ(evalMin[1 - root.side], -v);
  resetEvalExtremes();
  evaluate(root, materialScore(root), ExactAlpha, ExactBeta, drawFlag, -1);
  EXPECT_EQ(evalMax[root.side], -ExtremeReset);
}

TEST_F(DriverTest, ContemptLowersTheSideToMovesMaterialScore) {
  PlyState& root = setupEval(MiddlegameFen);
  const int32_t before = materialScore(root);
  contempt[root.side] = 25;
  contempt[1 - root.side] = -25;
  EXPECT_EQ(materialScore(root), before - 25);
}

// Positions with the colours exchanged must score the same for the side
// to move.
const char* const SymmetryFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/ppq2pbp/2n3p1/8/8/2N3P1/PPQ2PBP/R4RK1 b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/p4b2/8/8/8/8/PPP5/2B1K3 b - - 0 1",
    "8/8/8/3k4/8/8/5N2/4KB2 b - - 0 1",
    "4k3/pp3p2/2n5/8/8/2N5/PP3P2/4K3 w - - 0 1",
    "4k3/ppp5/8/8/8/8/8/1N2K3 w - - 0 1",
    "r3k3/p4b2/8/8/8/8/P7/R1B1K3 w Q - 0 1",
    "rnbqkb1r/pp2pppp/5n2/2pp4/3P4/4PN2/PPP2PPP/RNBQKB1R w KQkq c6 0 4",
};

TEST_F(DriverTest, ColourFlippedPositionsScoreTheSame) {
  for (const char* fen : SymmetryFens) {
    for (const EvalSettings& s : {EvalSettings{}, [] {
                                    EvalSettings t;
                                    t.knightPct = 150;
                                    t.pawnEndgamePct = 60;
                                    t.bishopPairPct = t.bishopPairEndgamePct = 300;
                                    return t;
                                  }()}) {
      PlyState& root = setupEval(fen, s);
      const int32_t v = evaluatePosition(root, ExactAlpha, ExactBeta, -1);
      const std::string flipped = flipFen(fen);
      PlyState& other = setupEval(flipped, s);
      EXPECT_EQ(evaluatePosition(other, ExactAlpha, ExactBeta, -1), v) << fen << " / " << flipped;
    }
  }
}

// The pawn entry's own score (structure, static passer values, the count
// difference) reaches the pawn row. Kings and pawns only, no pawn within
// a king's reach: nothing else of the row is computed per node.
TEST_F(DriverTest, ThePawnRowCarriesThePawnEntrysScore) {
  for (const char* fen : {"4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1",
                          "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
                          "7k/p5p1/1p6/8/3P4/8/P4PPP/6K1 b - - 0 1"}) {
    PlyState& root = setupEval(fen);
    EvalTrace t{};
    traceEvaluation(root, t);
    const PawnEntry* e = findPawnEntry(root);
    ASSERT_NE(e, nullptr) << fen;
    EXPECT_NE(e->pawnScore, 0) << fen;
    EXPECT_EQ(t.pawns, e->pawnScore + e->pawnEndingScore) << fen;
  }
  // Eight pawns against none: the count difference alone is worth 49.
  PlyState& eight = setupEval("4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
  EvalTrace withEight{};
  traceEvaluation(eight, withEight);
  PlyState& seven = setupEval("4k3/8/8/8/8/8/PPPPPPP1/4K3 w - - 0 1");
  EvalTrace withSeven{};
  traceEvaluation(seven, withSeven);
  EXPECT_GE(withEight.pawns - withSeven.pawns, 49 - 39 - 6);  // count table, minus an h-pawn's worth
}

// Passed Pawns scales the passers' values in the entry: passers without a
// dynamic bonus that the option would scale (the far one blocked, the others
// on the 2nd rank) gain exactly their table values when the option doubles.
TEST_F(DriverTest, PassedPawnsScalesThePassersValueInThePawnRow) {
  const struct {
    const char* fen;
    int32_t gain;  // at Passed Pawns 200 against 100
  } cases[] = {
      // a6 (54 at 100) and the b2 and c2 passers (10 each), middlegame rows.
      {"r1bq1rk1/N4ppp/P1n2n2/8/8/5N2/1PP1PPPP/R1BQ1RK1 w - - 0 1", 54 + 10 + 10},
      // a7 (97) under the rook, b2 and c2 again.
      {"r1bq1rk1/P4ppp/2n2n2/8/8/2N2N2/1PP1PPPP/R1BQ1RK1 w - - 0 1", 97 + 10 + 10},
  };
  for (const auto& c : cases) {
    PlyState& base = setupEval(c.fen);
    EvalTrace at100{};
    traceEvaluation(base, at100);
    ASSERT_EQ(at100.stage & StageMiddlegame, StageMiddlegame) << c.fen;
    EvalSettings s;
    s.passedPawnsPct = 200;
    PlyState& doubled = setupEval(c.fen, s);
    EvalTrace at200{};
    traceEvaluation(doubled, at200);
    EXPECT_EQ((at200.pawns + at200.passed) - (at100.pawns + at100.passed), c.gain) << c.fen;
  }
}

}  // namespace
