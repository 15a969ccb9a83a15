// The material table: imbalance values, scale factors and flags of
// hand-worked material combinations, and when entries are recomputed.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/root.h"
#include "eval_fixture.h"

namespace {

using MaterialTest = EvalTest;

// A root with all sixteen pawns: root pawn counts 8 and 8.
const char* const FullPawnsRoot = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct MaterialCase {
  const char* name;
  const char* placement;  // kings are not counted, so where they stand does not matter
  int value;
  int scale;
  int flags;
};

// Worked by hand from the rules, with the default Bishop Pair and the
// full-pawns root; steps in the comment.
const MaterialCase MaterialCases[] = {
    // d = 25: 2 + 36*25/150 = 8; pieces against pawns +50-40; lone pieces -10+10;
    // minor against three pawns: +300-325, scale 90.
    {"KnightAgainstThreePawns", "4k3/ppp5/8/8/8/8/8/1N2K3", -7, 90, 0},
    // d = 116: 11 + 33*116/150 = 36; exchange +30-40 (flag 1); lone pieces cancel;
    // lone rook against minor and pawn: -100, scale 50.
    {"RookAgainstMinorAndPawn", "4k3/p7/2n5/8/8/8/8/R3K3", -74, 50, 1},
    // d = 325: 32 + 35*325/150 = 107; +50-40; Black alone -10 -> +10; two knights
    // against less: -650, scale 20.
    {"TwoKnightsAgainstBareKing", "4k3/8/8/8/8/8/8/1N2KN2", -523, 20, 0},
    // d = 189: 18 + 27*189/150 = 52; lone queen against rook and minor -30; lone queen -10.
    {"QueenAgainstRookAndMinor", "4k3/8/2n5/8/8/8/8/r2QK3", 12, 0, 0},
    // Opposite bishops, one pawn each and nothing else.
    {"OppositeBishopsOnePawnEach", "4k3/p4b2/8/8/8/8/P7/2B1K3", 0, 5, 4},
    // Two pawns each: the bishops-only row at k = 0.
    {"OppositeBishopsTwoPawnsEach", "4k3/pp3b2/8/8/8/8/PP6/2B1K3", 0, 45, 4},
    // Three against one: k = 2. d = 200 clamps nothing: 20 + 35*200/150 = 66.
    {"OppositeBishopsThreeAgainstOne", "4k3/p4b2/8/8/8/8/PPP5/2B1K3", 66, 60, 4},
    // Same-coloured bishops are no drawing factor.
    {"SameColouredBishops", "4k3/p7/3b4/8/8/8/P7/2B1K3", 0, 0, 4},
    // Bishop and rook each on opposite colours: the active row.
    {"OppositeBishopsWithRooks", "r3k3/p4b2/8/8/8/8/P7/R1B1K3", 0, 66, 4},
    // Two bishops against two knights, all pawns: the pair plus 5 against knights.
    {"BishopPairAgainstKnights", "1n2k1n1/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2", 33, 0, 4},
    {"BishopPairAgainstBishopAndKnight", "1n2kb2/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2", 28, 0, 4},
    // Both sides have fewer pawns than at the root: 5 more.
    {"BishopPairAfterPawnTrades", "1n2k1n1/ppppppp1/8/8/8/8/PPPPPPP1/2B1KB2", 38, 0, 4},
};

TEST_F(MaterialTest, HandWorkedCombinations) {
  for (const MaterialCase& c : MaterialCases) {
    setupEval(FullPawnsRoot);
    const PlyState ply = materialOf(c.placement);
    MaterialEntry e;
    evaluateMaterial(ply, e);
    EXPECT_EQ(e.value, c.value) << c.name;
    EXPECT_EQ(e.scale, c.scale) << c.name;
    EXPECT_EQ(e.flags, c.flags) << c.name;
    EXPECT_EQ(e.key, materialKey(ply)) << c.name;
  }
}

TEST_F(MaterialTest, ColourFlippedMaterialNegatesTheValue) {
  for (const MaterialCase& c : MaterialCases) {
    setupEval(FullPawnsRoot);
    MaterialEntry e, flipped;
    evaluateMaterial(materialOf(c.placement), e);
    evaluateMaterial(materialOf(flipFen(std::string(c.placement) + " w - - 0 1")), flipped);
    EXPECT_EQ(flipped.value, -e.value) << c.name;
    EXPECT_EQ(flipped.scale, e.scale) << c.name;
    const int swapped = (e.flags & 4) | (e.flags & 1) << 1 | (e.flags & 2) >> 1;
    EXPECT_EQ(flipped.flags, swapped) << c.name;
  }
}

TEST_F(MaterialTest, NoFewerPawnsBonusWithoutRootCounts) {
  // Five pawns each at the root: counts are not kept, the +5 never applies.
  setupEval("4k3/ppppp3/8/8/8/8/PPPPP3/4K3 w - - 0 1");
  MaterialEntry e;
  evaluateMaterial(materialOf("1n2k1n1/pppp4/8/8/8/8/PPPP4/2B1KB2"), e);
  EXPECT_EQ(e.value, 33);
}

TEST_F(MaterialTest, BishopPairOptionTakesEffectAtTheNextSearch) {
  PlyState& root = setupEval("1n2k1n1/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1");
  EXPECT_EQ(probeMaterial(root).value, 33);
  EvalSettings s;
  s.bishopPairPct = s.bishopPairEndgamePct = 200;
  PlyState& again = setupEval("1n2k1n1/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", s);
  EXPECT_EQ(probeMaterial(again).value, 61);
}

TEST_F(MaterialTest, AnEntryOfOtherMaterialIsRecomputed) {
  PlyState& root = setupEval(FullPawnsRoot);
  MaterialEntry& slot = materialTable[materialIndex(root)];
  slot = MaterialEntry{materialKey(root) ^ 1, 999, 3, 7};
  const MaterialEntry& e = probeMaterial(root);
  EXPECT_EQ(e.key, materialKey(root));
  EXPECT_EQ(e.value, 0);
  EXPECT_EQ(e.scale, 0);
  // A matching key is trusted as it stands.
  slot.value = 999;
  EXPECT_EQ(probeMaterial(root).value, 999);
}

// Material whose signature fields overflow: two bishops on one square
// colour read as one bishop of the other colour, two dark ones as a rook.
TEST_F(MaterialTest, OverflowingSignaturesAreReadFromTheBoard) {
  struct Case {
    const char* fen;
    const char* sameWithoutOverflow;  // equal material in the usual form
  };
  const Case cases[] = {
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 3 8",
       "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 8"},
      {"4k3/8/8/3b4/8/5b2/8/R3K3 w - - 0 1", "4k3/8/8/3b4/5b2/8/8/R3K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/NNNNK3 w - - 0 1", "4k3/8/8/8/8/8/8/NNNBK3 w - - 0 1"},
  };
  for (const Case& c : cases) {
    PlyState& usual = setupEval(c.sameWithoutOverflow);
    const int32_t expected = probeMaterial(usual).value;
    PlyState& root = setupEval(c.fen);
    const MaterialEntry before = materialTable[materialIndex(root)];
    EXPECT_EQ(probeMaterial(root).value, expected) << c.fen;
    // Nothing is stored under a key that names other material.
    EXPECT_EQ(materialTable[materialIndex(root)].key, before.key) << c.fen;
    PlyState& flipped = setupEval(flipFen(c.fen));
    EXPECT_EQ(probeMaterial(flipped).value, -expected) << c.fen;
  }
}

TEST(ScaleCombine, Table) {
  struct Case {
    int s, f, expected;
  };
  const Case cases[] = {{0, 80, 80}, {50, 80, 40}, {5, 10, 1}, {1, 1, 1}, {90, 90, 81}, {25, 100, 25}};
  for (const Case& c : cases) EXPECT_EQ(scaleCombine(c.s, c.f), c.expected) << c.s << " " << c.f;
}

}  // namespace
