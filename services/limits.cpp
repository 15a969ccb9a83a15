/*
 * Turns the last go's limits into a time, depth or node budget for the root search. setLevel picks
 * the mode; for the clock modes computeBudget then sets the target and, through maxTimeFor, the
 * hard limit, both kept inside what capByClock and clockReserve leave of the clock. failLowMaxTime
 * and reservePercent later raise that hard limit as the score falls. calibrateSpeed times move
 * generation at start-up and derives the node counts between polls, whose first one setNodeLimit
 * may shorten for a node budget. strengthNodes, varyBudget and varyWait build the randomised
 * budget of a limited strength.
 */
#include "services/limits.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/legalmoves.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/cache.h"
#include "hash/hashtable.h"
#include "platform/clock.h"
#include "services/options.h"
#include "services/output.h"
#include "services/random.h"

SearchLimits searchLimits;
TimeControl timeControl = {LevelDepth, TimeForever, TimeForever, 3, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 1000, 4000};

namespace {

constexpr int32_t MaxTimeFloor = 58;
constexpr int32_t TargetFloor = 28;
// What the clock keeps back: a second of a long clock, a tenth of a short
// one (a second there is a share never spent), plus the answer's way out.
constexpr int32_t ClockReserveMs = 1000;
constexpr int32_t ReserveSharePct = 10;
constexpr int32_t ReserveFloorMs = 30;
constexpr int32_t ReserveOverheadMs = 20;
constexpr int MovesToGoCounted = 60;  // a longer session is planned as this many moves

// Calibration: a short measurement scaled to the one-second count that the
// poll intervals are defined by.
constexpr int CalibrationMs = 120;
constexpr int CalibrationGenerations = 3000;  // legal-move generations per work unit
constexpr uint64_t PollNodesPerUnit = 25;
constexpr uint64_t PollIntervalMin = 1000;
constexpr uint64_t PollIntervalMax = 1000000;

// Never plan to use more than the clock less the smaller of its reserve and
// a quarter of it: a tiny clock keeps a share for the moves to come.
int32_t capByClock(int32_t limit) {
  const int64_t clock = clockLeft();
  // Example: a 2000 ms clock keeps back 220 and may plan 1780; a 100 ms clock would keep back 50,
  // but the quarter rule keeps only 25 and plans 75.
  const int64_t cap = std::max(clock - clockReserve(int32_t(clock)), clock * 3 / 4);
  return int32_t(std::clamp<int64_t>(cap, 0, limit));
}

}  // namespace

int32_t clockReserve(int32_t clock) {
  // Examples: 5000 ms keeps 520, 200 ms keeps 50 (the 30 ms floor applies), and from 9800 ms up
  // the reserve is the full second.
  const int64_t share = std::max<int64_t>(ReserveFloorMs, int64_t(clock) * ReserveSharePct / 100);
  return int32_t(std::min<int64_t>(ClockReserveMs, share + ReserveOverheadMs));
}

void setNodeLimit(uint64_t nodes) {
  timeControl.nodeLimit = nodes;
  // Lowers the first poll to a fiftieth of the budget, plus one so that a budget under 50 nodes
  // still polls after one node; it never raises the interval that calibration set.
  timeControl.firstPollInterval = std::min<uint64_t>(timeControl.firstPollInterval, nodes / 50 + 1);
}

void applyStrengthLimit() {
  // Each call draws a fresh random number, so equal settings give different budgets from one
  // search to the next.
  const int64_t budget = varyBudget(strengthNodes(engineOptions.elo), nextRandom());
  if (engineOptions.keepHash) clearTable();
  if (engineOptions.keepEvalCache) clearEvalCache();
  setNodeLimit(uint64_t(budget));
}

void setLevel(int32_t mode, int32_t value) {
  TimeControl& tc = timeControl;
  switch (mode) {
    case LevelMoveTime:
      tc.targetTime = tc.maxTime = value;
      tc.maxDepth = 99;
      tc.useClock = 0;
      break;
    case LevelDepth:
      tc.targetTime = tc.maxTime = TimeForever;
      tc.maxDepth = value;
      tc.useClock = 0;
      break;
    case LevelMovesToGo:
    case LevelGame:
      // The clock modes leave both times at zero until computeBudget fills them from the clock.
      tc.targetTime = tc.maxTime = 0;
      tc.maxDepth = 99;
      tc.useClock = 1;
      break;
    // An unknown mode returns before mode, baseTime and extension change, so the level in force
    // stays whole.
    default:
      infoString("illegal level!");
      return;
  }
  tc.mode = mode;
  tc.baseTime = 0;
  tc.extension = 0;
}

int32_t maxTimeFor(int32_t p) {
  const TimeControl& tc = timeControl;
  if (tc.mode == LevelMovesToGo) {
    const double t = tc.clockTime;
    const int n = std::min(tc.clockMovesToGo, MovesToGoCounted);
    const double a = t / (n + 2);
    const int64_t spendable = int64_t(t) - clockReserve(tc.clockTime);
    // A smaller percent p subtracts less and leaves more time. Example: a 60000 ms clock, 40 moves
    // to go and p 85 give a = 1428.6 and x = (5400000 - 4735714) / 100, a hard limit of about 6642
    // ms.
    double x = (90 * t - p * (n - 1) * a) / 100;
    if (int64_t(x) >= spendable) x = double(spendable);
    return capByClock(std::max(int32_t(x), MaxTimeFloor));
  }
  const int64_t spendable = int64_t(tc.gameTime) - clockReserve(tc.gameTime);
  // A p above 100 is held to the whole spendable time. Example: 60000 ms and p 25 give 14750 ms;
  // with 40 ms left, spendable is -10, the floor makes it 58, and capByClock brings it down to 30.
  const int64_t r = std::min(spendable * p / 100, spendable);
  return capByClock(int32_t(std::max<int64_t>(r, MaxTimeFloor)));
}

int32_t failLowMaxTime(int32_t scoreChange) {
  const TimeControl& tc = timeControl;
  // Example: a planned target of 2000 ms bounds the raise at 6000 ms, even when maxTimeFor would
  // allow more.
  const int64_t bound = std::min<int64_t>(maxTimeFor(reservePercent(scoreChange)),
                                          int64_t(FailLowTargets) * tc.plannedTarget);
  return int32_t(std::max<int64_t>(tc.maxTime, bound));
}

int32_t clockLeft() {
  const TimeControl& tc = timeControl;
  if (tc.mode == LevelMovesToGo) return tc.clockTime;
  if (tc.mode == LevelGame) return tc.gameTime;
  return TimeForever;
}

int32_t reservePercent(int32_t d) {
  // A falling score (negative d) lowers the percent here, and maxTimeFor turns a lower percent
  // into more time: d = -300 gives 55, and from -700 down it stays at 15.
  if (timeControl.mode == LevelMovesToGo) return std::clamp(85 + d / 10, 15, 85);
  // Here the percent grows as the score falls, because maxTimeFor uses it as a share: d = -300
  // gives 55, from -500 down it gives 75, and any rise stays at 25.
  return std::clamp(25 - d / 10, 25, 75);
}

void computeBudget() {
  TimeControl& tc = timeControl;
  if (tc.mode == LevelMovesToGo) {
    const int n = std::min(tc.clockMovesToGo, MovesToGoCounted);
    // With pondering and more than seven moves to go, only three quarters of the moves count: 40
    // moves on 60000 ms give 1875 ms instead of 1428.
    const double divisor =
        engineOptions.ponder && tc.clockMovesToGo > 7 ? n * 0.75 + 2 : double(n + 2);
    tc.targetTime = int32_t(tc.clockTime / divisor) + tc.clockIncrement * 90 / 100;
    tc.maxTime = maxTimeFor(85);
  } else {
    const double t = tc.gameTime, i = tc.gameIncrement;
    const double spendable = t - clockReserve(tc.gameTime);
    double x;
    // In hundredths: with an increment on a clock over a minute, the target is 0.9 of (increment +
    // 1 s) plus 3.6% of the clock, so 120000 ms with a 2000 ms increment give 7020 ms; without an
    // increment and over a minute it is 2.2% plus 1100 ms, so 300000 ms give 7700 ms; a 10000 ms
    // clock without increment gives 1.6% of 9000, which is 144 ms.
    if (i > 0 && t > 60000) x = (i + 1000) * 90 + t * 3.6;
    else if (i > 0 && 3 * i < t) x = spendable * 3.2 + i * 45;
    else if (i > 0) x = spendable * 3.2;
    else if (t > 60000) x = t * 2.2 + 110000;
    else x = spendable * 1.6;
    tc.targetTime = int32_t(x) / 100;
    tc.maxTime = maxTimeFor(25);
  }
  if (engineOptions.timeUsagePct != 100)
    tc.targetTime = int32_t(int64_t(tc.targetTime) * engineOptions.timeUsagePct / 100);
  // The floor is applied first and maxTime last, so a hard limit under 28 ms still wins.
  tc.targetTime = std::min(std::max(tc.targetTime, TargetFloor), tc.maxTime);
  tc.plannedTarget = tc.targetTime;
  tc.baseTime = tc.targetTime;
  tc.extension = 0;
}

void setPollIntervals(uint64_t unitsPerSecond) {
  TimeControl& tc = timeControl;
  // Example: 2000 units a second make 50000 nodes between polls and a first poll after 12500.
  tc.pollInterval = std::clamp(unitsPerSecond * PollNodesPerUnit, PollIntervalMin, PollIntervalMax);
  tc.firstPollInterval = tc.pollInterval / 4;
}

void calibrateSpeed() {
  Position& pos = position;
  Move moves[MovesPerPly];
  PlyState& root = prepareRootBoard(pos);
  // Start on a fresh tick so that the whole measurement is counted.
  const int64_t first = tickMs();
  int64_t start;
  while ((start = tickMs()) == first) {
  }
  uint64_t units = 0;
  do {
    for (int i = 0; i < CalibrationGenerations; ++i) generateLegalMoves(pos, root, moves);
    ++units;
  } while (tickMs() - start < CalibrationMs);
  // At least 1 ms, so the division below never divides by zero.
  const int64_t spent = std::max<int64_t>(tickMs() - start, 1);
  setPollIntervals(units * 1000 / uint64_t(spent));
  // The start tick doubles as the random seed.
  seedRandom(uint32_t(start));
  loadSearchBoard(pos);
}

int64_t strengthNodes(int32_t elo) {
  // 1000 Elo gives 10 nodes, 1400 gives 160 and 2400 gives 163840; ratings outside that range are
  // clamped.
  return int64_t(10.0 * std::exp2((std::clamp(elo, 1000, 2400) - 1000) / 100.0));
}

int64_t varyBudget(int64_t budget, int32_t r) {
  r = r < 0 ? -r : r;
  // Odd r adds r modulo three budgets, so the result runs from the budget up to four times it less
  // one: budget 160 and r 7 give 167.
  if (r & 1) return budget + r % (3 * budget);
  // Even r subtracts less than three quarters: budget 160 and r 1000 take off 1000 % 120 = 40,
  // leaving 120.
  budget -= r % std::max<int64_t>(1, 3 * budget / 4);
  return std::max<int64_t>(budget, 3);
}

int64_t varyWait(int64_t wait, int32_t r) {
  r = r < 0 ? -r : r;
  // A zero or negative wait comes back unchanged before any modulo by it.
  if (wait <= 0) return wait;
  if (r & 1) return wait + r % wait;
  // Even r: a wait of 300 and r 250 take off 250 % 200 = 50, giving 250; odd r 401 adds 101,
  // giving 401.
  return wait - r % std::max<int64_t>(1, 2 * wait / 3);
}
