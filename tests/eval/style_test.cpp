// The style settings turned into the values the search and evaluation read.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/style.h"
#include "eval_fixture.h"

namespace {

class StyleTest : public EvalTest {};

// Queens, rooks and minors for both sides; Queenless is the same board with both queens removed,
// and Ending leaves one rook each and pawns.
const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 3 8";
const char* const Queenless = "r1b2rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R3KB1R w KQ - 3 8";
const char* const Ending = "3r4/5pk1/4p3/3p4/3P4/4P3/5PK1/3R4 w - - 0 40";

// Five settings flags in the order withFlags writes them: style A, B and C, then combinations A
// and B.
struct Flags {
  int styleA, styleB, styleC, comboA, comboB;
};

EvalSettings withFlags(const Flags& f) {
  EvalSettings s;
  s.styleFlagA = f.styleA, s.styleFlagB = f.styleB, s.styleFlagC = f.styleC;
  s.combinationsFlagA = f.comboA, s.combinationsFlagB = f.comboB;
  return s;
}

// Comparing the cases, styleFlagC alone separates Active from Solid in the attack switch, turning
// combinationsFlagB off clears the combination search, and turning combinationsFlagA off clears
// the king marks.
TEST_F(StyleTest, StyleAndCombinationFlagsBecomeTheSearchSwitches) {
  struct Case {
    const char* name;
    const char* fen;
    Flags flags;
    StyleValues expected;  // attack, depth gate, combo search, king marks
  };
  const Case cases[] = {
      {"Intelligent, All", Middlegame, {1, 1, 1, 1, 1}, {1, 4, 1, 1}},
      {"Solid", Middlegame, {0, 0, 0, 1, 1}, {0, 99, 1, 1}},
      {"Active", Middlegame, {0, 0, 1, 1, 1}, {1, 99, 1, 1}},
      {"Combinations Some", Middlegame, {1, 1, 1, 1, 0}, {1, 4, 0, 1}},
      {"Combinations Most", Middlegame, {1, 1, 1, 0, 1}, {1, 4, 1, 0}},
      // A rook each keeps the depth gate; the ending stops multi-cut and
      // the singular test.
      {"Intelligent in an ending", Ending, {1, 1, 1, 1, 1}, {0, 4, 0, 1}},
      // Each side on its own: two bishops here, a rook there.
      {"Two minors against a rook", "r5k1/pp3ppp/8/8/8/8/PP3PPP/2B1B1K1 w - - 0 1",
       {1, 1, 1, 1, 1}, {0, 4, 0, 1}},
      {"A lone minor against a rook", "r5k1/pp3ppp/8/8/8/8/PP3PPP/4B1K1 w - - 0 1",
       {1, 1, 1, 1, 1}, {0, 99, 0, 1}},
  };
  // Each field is checked on its own, so a failure names the switch that differs.
  for (const Case& c : cases) {
    setupEval(c.fen, withFlags(c.flags));
    const StyleValues& s = styleValues;
    EXPECT_EQ(s.styleAttack, c.expected.styleAttack) << c.name;
    EXPECT_EQ(s.styleDepthGate, c.expected.styleDepthGate) << c.name;
    EXPECT_EQ(s.comboSearch, c.expected.comboSearch) << c.name;
    EXPECT_EQ(s.comboKingMarks, c.expected.comboKingMarks) << c.name;
  }
}

// Contempt is the whole draw score with queens on the board and a quarter of it without them,
// truncated toward zero: 100 gives 25 and -30 gives -7.
TEST_F(StyleTest, DrawScoreCountsWholeOnlyWithQueensAndPieces) {
  struct Case {
    const char* fen;
    int engineSide;
    int32_t drawScore, expected;  // contempt of the engine's colour
  };
  const Case cases[] = {
      {Middlegame, White, 100, 100}, {Middlegame, Black, 100, 100}, {Queenless, White, 100, 25},
      {Ending, Black, 100, 25},      {Middlegame, White, -300, -300}, {Ending, White, -30, -7},
  };
  for (const Case& c : cases) {
    EvalSettings s;
    s.drawScore = c.drawScore;
    s.engineSide = c.engineSide;
    setupEval(c.fen, s);
    // The engine's colour gets the scaled value and the other colour gets its negation.
    EXPECT_EQ(contempt[c.engineSide], c.expected) << c.fen;
    EXPECT_EQ(contempt[1 - c.engineSide], -c.expected) << c.fen;
  }
}

// The lazy width is 40 plus knowledgeOrSpeed with no clamp across the tested range, so -500 gives
// -460 and 500 gives 540.
TEST_F(StyleTest, KnowledgeOrSpeedSetsTheLazyWidth) {
  for (int32_t k : {-500, -40, 0, 500}) {
    EvalSettings s;
    s.knowledgeOrSpeed = k;
    setupEval(Middlegame, s);
    EXPECT_EQ(lazyWidth, 40 + k);
  }
}

// The check options enter the stamp and nothing else.
TEST_F(StyleTest, ATestCheckChangesTheStampOnly) {
  setupEval(Middlegame);
  const uint32_t stamp = evalStamp;
  // The style values are copied here because the second setup overwrites them.
  const StyleValues before = styleValues;
  EvalSettings s;
  s.test2 = 1;
  setupEval(Middlegame, s);
  // Only the low 16 bits of the stamp are compared, as in the other stamp tests.
  EXPECT_NE(evalStamp & 0xFFFF, stamp & 0xFFFF);
  EXPECT_EQ(styleValues.styleAttack, before.styleAttack);
  EXPECT_EQ(styleValues.styleDepthGate, before.styleDepthGate);
  EXPECT_EQ(styleValues.comboSearch, before.comboSearch);
  EXPECT_EQ(styleValues.comboKingMarks, before.comboKingMarks);
}

}  // namespace
