// Move ordering: the capture scorer, the staged picker and the killers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board//movegen.h"
#include "board/capturescore.h"
#include "board/setup.h"
#include "board_fixture.h"
#include "search/ordering.h"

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

TEST(Picker, StagesComeInOrderAndEveryMoveOnce) {
  PlyState& root = setupFen("4k3/8/2p5/3p4/4P3/8/3Q4/4K1N1 w - -");
  std::set<std::string> all;
  for (Move m : generated(root, GenAll)) all.insert(uci(m));
  const Move hash = findMove(root, "g1f3"), hash2 = findMove(root, "e1f1"),
             killer = findMove(root, "d2d3");
  resetPicker(root);
  root.hashMove = hash;
  root.hashMove2 = hash2;
  position.killers[0][0] = killer;

  std::vector<std::string> order;
  for (Move m = pickNext(position, root); m; m = pickNext(position, root)) order.push_back(uci(m));
  // The losing capture (the queen for a defended pawn) comes after every
  // quiet move.
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"g1f3", "e1f1", "e4d5", "d2d3"}));
  EXPECT_EQ(order.back(), "d2d5");
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), all);
  EXPECT_EQ(order.size(), all.size());  // nothing twice
  position.killers[0][0] = 0;
}

TEST(Picker, InvalidHashMovesAreSkipped) {
  PlyState& root = setupFen("4k3/8/8/8/8/8/P7/R3K3 w - -");
  resetPicker(root);
  root.hashMove = makeMoveWord(1, 17, WRook);   // through its own pawn
  root.hashMove2 = makeMoveWord(9, 25, WPawn);  // double step without its flag
  Move first = pickNext(position, root);
  EXPECT_NE(first, root.hashMove);
  EXPECT_NE(first, root.hashMove2);
  root.hashMove = root.hashMove2 = 0;
}

TEST(Killers, TheNewestCutComesFirstAndPushesTheOtherDown) {
  PlyState& root = setupStart();
  Move* k = position.killers[0];
  std::fill(k, k + 2, 0u);
  const Move a = findMove(root, "g1f3"), b = findMove(root, "b1c3"), c = findMove(root, "e2e4");
  struct Step {
    Move cut, first, second;
  };
  // A repeated first killer leaves both slots alone; a second killer that
  // cuts again moves up.
  const Step steps[] = {{a, a, 0}, {b, b, a}, {b, b, a}, {c, c, b}, {b, b, c}};
  for (const Step& s : steps) {
    updateKillers(position, root, s.cut);
    EXPECT_EQ(k[0], s.first) << uci(s.cut);
    EXPECT_EQ(k[1], s.second) << uci(s.cut);
  }
  std::fill(k, k + 2, 0u);
}

// History entries move towards the cut moves and away from the moves tried
// before them, and stay within their bound however often a move cuts.
TEST(History, BonusAndMalusStayWithinTheBound) {
  setupStart();
  const Move m = findMove(position.ply[0], "g1f3");
  int32_t& h = position.history[White][moveIndex(m)];
  h = 0;
  addHistory(position, White, m, historyBonus(4));
  EXPECT_EQ(h, historyBonus(4));
  for (int i = 0; i < 1000; ++i) addHistory(position, White, m, historyBonus(20));
  EXPECT_GT(h, HistoryMax - historyBonus(20));
  EXPECT_LE(h, HistoryMax);
  for (int i = 0; i < 1000; ++i) addHistory(position, White, m, -historyBonus(20));
  EXPECT_LT(h, -HistoryMax + historyBonus(20));
  EXPECT_GE(h, -HistoryMax);
  ageHistory(position);
  EXPECT_GE(h, -HistoryMax / 2);
  EXPECT_LT(h, 0);
  h = 0;
}

}  // namespace
