// Rules of the main search that are easy to break without any test of
// play noticing: which side's view the extensions use, which stage they
// read, what the null-move cut keeps in the table and what a node stores.
#include <gtest/gtest.h>

#include <ios>

#include "board/makemove.h"
#include "board_fixture.h"
#include "eval/evaluate.h"
#include "hash/hashtable.h"
#include "search/search.h"
#include "search/searchvars.h"
#include "search_fixture.h"

namespace {

using SearchRules = SearchTest;

// Plays the moves from the root, returning the last child.
PlyState& play(std::initializer_list<const char*> moves) {
  PlyState* node = &position.ply[0];
  for (const char* text : moves) {
    node->move = findMove(*node, text);
    EXPECT_NE(node->move, MoveNone) << text;
    node = makeMove(position, *node);
    EXPECT_NE(node, nullptr) << text;
    node->hanging = 0;
  }
  return *node;
}

void takeBack(int plies) {
  for (int p = plies - 1; p >= 0; --p) unmakeMove(position, position.ply[p]);
}

// Rook takes rook, king takes back: a pawn ending reached from a root with
// pieces earns three plies, even after an evaluation of a pawn ending has
// marked the stage word.
TEST_F(SearchRules, RecaptureIntoAPawnEndingReadsTheRootNotTheStageWord) {
  searchFen("3rk3/5ppp/8/8/8/8/5PPP/3RK3 w - - 0 1", 2);
  sv.extensionCeiling = DepthMax;
  PlyState& node = play({"d1d8", "e8d8"});
  evaluatePosition(node, ExactAlpha, ExactBeta, -1);
  EXPECT_EQ(extensionFor(position, node, 1), 3);
  takeBack(2);
}

// White is a knight up. A check that changes no material is extended at
// ply 1 too, where Black is to move: the imbalance is read in the root
// side's view, not counted twice from the other side.
TEST_F(SearchRules, TheMaterialBandIsReadInTheRootSidesView) {
  searchFen("4k3/8/8/8/8/8/3N4/R3K3 w - - 0 1", 2);
  sv.extensionCeiling = DepthMax;
  PlyState& node = play({"a1a8"});
  ASSERT_TRUE(inCheck(node));
  EXPECT_EQ(extensionFor(position, node, 1), 1);
  takeBack(1);
}

// A table entry marked singular keeps its mark and its move when the null
// move cuts the node that read it.
TEST_F(SearchRules, ANullMoveCutKeepsTheSingularMarkAndTheMove) {
  searchFen("4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", 2);
  PlyState& root = position.ply[0];
  const Move hashMove = findMove(root, "e1d1");
  root.bestMove = hashMove;
  root.score = 0;
  clearTable();
  store(root, 1, -MateScore, MateScore, NodeHints{0, false, true});
  const int32_t beta = -2000;
  search(root, beta - 1, beta, 4, true, 0, CutNode);
  ASSERT_EQ(root.bestMove, MoveNone);  // the null move cut
  TableEntry hit;
  ASSERT_TRUE(probe(root, hit));
  EXPECT_GE(entryDepth(hit), 4);
  EXPECT_TRUE(entrySingular(hit));
  EXPECT_EQ(entryMove(hit), hashMove);
}

// A child searched again keeps its PlyState from the search before. Its
// marks from then must not switch the null move off nor be stored: the
// null move still cuts here, and the entry carries no stale mark.
TEST_F(SearchRules, ASearchAgainStartsWithoutTheMarksOfTheLastOne) {
  for (const uint32_t stale :
       {FlagMateThreat, FlagExpectFailLow, FlagExpectFailHigh, FlagSingular}) {
    searchFen("4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", 2);
    PlyState& root = position.ply[0];
    clearTable();
    root.flags |= stale;
    const int32_t beta = -2000;
    search(root, beta - 1, beta, 4, true, 0, CutNode);
    EXPECT_EQ(root.bestMove, MoveNone) << std::hex << stale;  // the null move cut
    TableEntry hit;
    ASSERT_TRUE(probe(root, hit)) << std::hex << stale;
    EXPECT_FALSE(entrySingular(hit)) << std::hex << stale;
    EXPECT_EQ(entryFlags(hit) & EntryThreat, 0u) << std::hex << stale;
  }
}

// A lower bound from an earlier search under the same settings raises
// alpha. A result at or below it proves no exact score: it is stored as an
// upper bound; one above it is exact.
TEST_F(SearchRules, AResultBelowATableLowerBoundIsNoExactScore) {
  struct Case {
    int32_t lowerBound;
    bool exact;
  };
  for (const Case c : {Case{300, false}, Case{-300, true}}) {
    searchFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1);
    PlyState& root = position.ply[0];
    clearTable();
    const uint32_t olderAge = hashTables.age == AgeFirst ? AgeLast : hashTables.age - 1;
    hashTables.ageStamp[olderAge] = hashTables.searchStamp;
    tableBucket(root.side, root.key[0]).primary =
        makeEntry(root.key[1], 0, 0, c.lowerBound, 10, EntryLowerBound | olderAge);
    const int32_t score = search(root, -500, 500, 3, true, 0, PvNode);
    ASSERT_GT(score, -300);
    ASSERT_LT(score, 300);
    TableEntry hit;
    ASSERT_TRUE(probe(root, hit));
    EXPECT_EQ(entryAge(hit), hashTables.age) << c.lowerBound;
    EXPECT_EQ(entryScore(hit), score) << c.lowerBound;
    EXPECT_EQ(isExact(hit), c.exact) << c.lowerBound;
    EXPECT_EQ(isUpperBound(hit), !c.exact) << c.lowerBound;
  }
}

}  // namespace
