// "go" parsing, the level it chooses, the clock budget, the strength limit
// and our random numbers. Figures only: no clock is read.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/types.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/random.h"
#include "services/words.h"
#include "uci/go_command.h"
#include "uci_fixture.h"

namespace {

using Limits = UciTest;

// parseGo for the side to move, then the budget when the level uses the clock.
void go(const std::string& line, int side = White) {
  Words words = splitWords(line);
  parseGo(words, side);
  if (timeControl.useClock) computeBudget();
}

TEST_F(Limits, ClockBudgets) {
  struct Case {
    const char* go;
    int side;
    int32_t timeUsage;
    int32_t mode, target, maxTime;
  } cases[] = {
      // (60000 - 1000) * 1.6 / 100; (60000 - 1000) / 4.
      {"wtime 60000 btime 60000", White, 100, LevelGame, 944, 14750},
      {"wtime 300000 winc 2000", White, 100, LevelGame, 13500, 74750},
      // The floors.
      {"wtime 100 btime 100", White, 100, LevelGame, 28, 58},
      // A third of the clock; the hard limit keeps one second back.
      {"movestogo 1 wtime 10000", White, 100, LevelMovesToGo, 3333, 9000},
      // Black's own clock, with its increment: (20000 - 1000) * 3.2 + 500 * 45.
      {"wtime 1 btime 20000 winc 7 binc 500", Black, 100, LevelGame, 833, 4750},
      // Increment at least a third of the clock: (2000 - 220) * 3.2 / 100, a
      // short clock keeping back a tenth and 20 ms; (2000 - 220) / 4.
      {"wtime 2000 winc 1000", White, 100, LevelGame, 56, 445},
      // Short clocks spend all but their reserve: (1200 - 140) * 3.2 + 100 * 45.
      {"wtime 1200 winc 100", White, 100, LevelGame, 78, 265},
      {"wtime 5000 winc 100", White, 100, LevelGame, 188, 1120},
      // From 9800 ms on the reserve is the full second.
      {"wtime 9000", White, 100, LevelGame, 129, 2020},
      {"wtime 9800", White, 100, LevelGame, 140, 2200},
      // One move to go: all but the reserve (2000 - 220), not all but a second.
      {"movestogo 1 wtime 2000", White, 100, LevelMovesToGo, 666, 1780},
      // No increment, long game: 200000 * 2.2 + 110000.
      {"wtime 200000", White, 100, LevelGame, 5500, 49750},
      // Time Usage scales the target only.
      {"wtime 60000 btime 60000", White, 50, LevelGame, 472, 14750},
      {"wtime 60000 btime 60000", White, 400, LevelGame, 3776, 14750},
      // Pondering with more than 7 moves to go divides by n * 0.75 + 2.
      {"movestogo 40 wtime 64000", White, 100, LevelMovesToGo, 2000, 7085},
      // A movestogo of 0 or less budgets as a whole game.
      {"movestogo 0 wtime 60000", White, 100, LevelGame, 944, 14750},
      {"movestogo -3 wtime 60000", White, 100, LevelGame, 944, 14750},
      // Tiny clocks: never more than three quarters of what is left.
      {"wtime 40 btime 40", White, 100, LevelGame, 28, 30},
      {"wtime 20 winc 20", White, 100, LevelGame, 15, 15},
      {"movestogo 5 wtime 60", White, 100, LevelMovesToGo, 28, 45},
      {"wtime 0 btime 0", White, 100, LevelGame, 0, 0},
      {"wtime -50 winc 1000", White, 100, LevelGame, 0, 0},
  };
  for (const Case& c : cases) {
    engineOptions.timeUsagePct = c.timeUsage;
    go(c.go, c.side);
    EXPECT_EQ(timeControl.mode, c.mode) << c.go;
    EXPECT_EQ(timeControl.targetTime, c.target) << c.go << " usage " << c.timeUsage;
    EXPECT_EQ(timeControl.maxTime, c.maxTime) << c.go << " usage " << c.timeUsage;
    EXPECT_EQ(timeControl.baseTime, timeControl.targetTime) << c.go;
    EXPECT_EQ(timeControl.extension, 0) << c.go;
  }
}

TEST_F(Limits, ClockReserveIsASecondOrATenthOfAShortClock) {
  struct Case {
    int32_t clock, reserve;
  } cases[] = {
      {-50, 50},   {0, 50},     {300, 50},    {500, 70},     {1200, 140},
      {5000, 520}, {9799, 999}, {9800, 1000}, {60000, 1000}, {TimeForever, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(clockReserve(c.clock), c.reserve) << c.clock;
}

// A fail-low raises the hard limit to at most three planned targets, and
// never lowers the limit in force.
TEST_F(Limits, FailLowRaisesTheHardLimitByAFewTargetsAtMost) {
  struct Case {
    const char* go;
    int32_t inForce;  // 0: as budgeted
    int32_t change, maxTime;
  } cases[] = {
      // Three targets (3 * 944) are below the limit already in force.
      {"wtime 60000", 0, -600, 14750},
      // Three targets of 29700, not three quarters of the clock (224250).
      {"wtime 300000 winc 20000", 0, -600, 89100},
      {"wtime 300000 winc 20000", 150000, -600, 150000},
      // Three targets of 2000, not the 8000 the fall alone would give.
      {"movestogo 3 wtime 10000", 0, -600, 6000},
  };
  for (const Case& c : cases) {
    go(c.go);
    if (c.inForce) timeControl.maxTime = c.inForce;
    EXPECT_EQ(failLowMaxTime(c.change), c.maxTime) << c.go;
  }
}

TEST_F(Limits, PonderOffDividesByMovesPlusTwo) {
  engineOptions.ponder = 0;
  go("movestogo 40 wtime 64000");
  EXPECT_EQ(timeControl.targetTime, 64000 / 42);
}

TEST_F(Limits, LevelChoiceFirstMatchWins) {
  struct Case {
    const char* go;
    int32_t mode, maxDepth, maxTime;
    uint64_t nodeLimit;
  } cases[] = {
      {"infinite movetime 500 depth 4", LevelDepth, 99, TimeForever, 0},
      {"depth 6 movetime 500", LevelMoveTime, 99, 500, 0},
      {"nodes 5000 depth 6", LevelDepth, 6, TimeForever, 0},
      {"wtime 1000 nodes 5000", LevelDepth, 99, TimeForever, 5000},
      {"mate 3 wtime 1000", LevelDepth, 99, TimeForever, 0},
      {"movetime x", LevelMoveTime, 99, 0, 0},
      {"depth 200", LevelDepth, 99, TimeForever, 0},
  };
  for (const Case& c : cases) {
    go(c.go);
    EXPECT_EQ(timeControl.mode, c.mode) << c.go;
    EXPECT_EQ(timeControl.maxDepth, c.maxDepth) << c.go;
    EXPECT_EQ(timeControl.maxTime, c.maxTime) << c.go;
    EXPECT_EQ(timeControl.nodeLimit, c.nodeLimit) << c.go;
  }
}

TEST_F(Limits, WithoutOwnClockThePreviousLevelStays) {
  go("movetime 700");
  go("btime 5000 binc 100", White);
  EXPECT_EQ(timeControl.mode, LevelMoveTime);
  EXPECT_EQ(timeControl.maxTime, 700);
  go("depth 5");
  go("ponder");
  EXPECT_EQ(timeControl.mode, LevelDepth);
  EXPECT_EQ(timeControl.maxDepth, 5);
  EXPECT_EQ(searchLimits.ponder, 1);
}

TEST_F(Limits, NodesPollAtLeastEveryFiftiethOfTheBudget) {
  setPollIntervals(1000);  // 25000 nodes between polls, 6250 early on
  go("nodes 1000");
  EXPECT_EQ(timeControl.firstPollInterval, 21u);
  go("nodes 10000000");
  EXPECT_EQ(timeControl.firstPollInterval, 6250u);
  EXPECT_EQ(timeControl.pollInterval, 25000u);
}

TEST_F(Limits, PollIntervalsStayInBounds) {
  setPollIntervals(0);
  EXPECT_EQ(timeControl.pollInterval, 1000u);
  EXPECT_EQ(timeControl.firstPollInterval, 250u);
  setPollIntervals(uint64_t(1) << 40);
  EXPECT_EQ(timeControl.pollInterval, 1000000u);
}

TEST_F(Limits, MissingNumberEndsTheParse) {
  go("depth 7 movetime");
  EXPECT_EQ(timeControl.mode, LevelDepth);
  EXPECT_EQ(timeControl.maxDepth, 7);
  EXPECT_EQ(searchLimits.present & HasMoveTime, 0u);
}

TEST_F(Limits, SearchMovesKeepTheLegalOnesAndStopAt220) {
  // Keywords still count after the moves; other words are moves or nothing.
  go("searchmoves e2e4 depth 3 g1f3 xyz");
  EXPECT_NE(searchLimits.searchMoves[0], 0u);
  EXPECT_NE(searchLimits.searchMoves[1], 0u);
  EXPECT_EQ(searchLimits.searchMoves[2], 0u);
  EXPECT_EQ(timeControl.maxDepth, 3);

  std::string many = "searchmoves";
  for (int i = 0; i < 300; ++i) many += i % 2 ? " g1f3" : " e2e4";
  go(many);
  int n = 0;
  while (searchLimits.searchMoves[n]) ++n;
  EXPECT_EQ(n, SearchMovesMax);
}

TEST_F(Limits, ReservePercentFollowsTheScore) {
  struct Case {
    const char* go;
    int32_t change, percent;
  } cases[] = {
      {"wtime 60000", 0, 25},   {"wtime 60000", -100, 35},  {"wtime 60000", -1000, 75},
      {"wtime 60000", 300, 25}, {"movestogo 20 wtime 60000", 0, 85},
      {"movestogo 20 wtime 60000", -300, 55}, {"movestogo 20 wtime 60000", -2000, 15},
      {"movestogo 20 wtime 60000", 200, 85},
  };
  for (const Case& c : cases) {
    go(c.go);
    EXPECT_EQ(reservePercent(c.change), c.percent) << c.go << " change " << c.change;
  }
  // A falling score raises the hard limit of a whole-game clock.
  go("wtime 60000");
  EXPECT_EQ(maxTimeFor(reservePercent(-1000)), 44250);
  EXPECT_GT(maxTimeFor(reservePercent(-1000)), maxTimeFor(reservePercent(0)));
}

TEST_F(Limits, StrengthNodes) {
  EXPECT_EQ(strengthNodes(1000), 10);
  EXPECT_EQ(strengthNodes(1400), 160);
  EXPECT_EQ(strengthNodes(2400), 163840);
  EXPECT_EQ(strengthNodes(1450), 226);
  EXPECT_EQ(strengthNodes(3000), 163840);
}

TEST_F(Limits, BudgetAndWaitVariation) {
  struct Case {
    int64_t value;
    int32_t r;
    int64_t budget, wait;
  } cases[] = {
      {160, 1, 161, 161},       {160, 481, 161, 161},  {160, 2, 158, 158},
      {160, 119, 279, 279},     {160, 230, 50, 142},  {10, 6, 4, 10},
      {10, 8, 9, 8},            {4, 2, 3, 4},          {1000, 2999, 3999, 1999},
      {1000, -7, 1007, 1007},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(varyBudget(c.value, c.r), c.budget) << c.value << " r " << c.r;
    EXPECT_EQ(varyWait(c.value, c.r), c.wait) << c.value << " r " << c.r;
  }
}

TEST_F(Limits, StrengthLimitSetsAVariedNodeBudget) {
  engineOptions.limitStrength = 1;
  engineOptions.elo = 1400;
  std::set<uint64_t> seen;
  for (int i = 0; i < 50; ++i) {
    go("depth 20");
    EXPECT_GE(timeControl.nodeLimit, 40u);
    EXPECT_LT(timeControl.nodeLimit, 640u);
    EXPECT_LE(timeControl.firstPollInterval, timeControl.nodeLimit / 50 + 1);
    seen.insert(timeControl.nodeLimit);
  }
  EXPECT_GT(seen.size(), 10u);
}

TEST(Random, SameSeedSameNumbersAllIn31Bits) {
  seedRandom(12345);
  int32_t first[100];
  for (int32_t& v : first) v = nextRandom();
  seedRandom(12345);
  int odd = 0;
  for (int32_t v : first) {
    EXPECT_EQ(nextRandom(), v);
    EXPECT_GE(v, 0);
    odd += v & 1;
  }
  // Both parities come up: the budget rules branch on it.
  EXPECT_GT(odd, 25);
  EXPECT_LT(odd, 75);
  seedRandom(54321);
  EXPECT_NE(nextRandom(), first[0]);
}

}  // namespace
