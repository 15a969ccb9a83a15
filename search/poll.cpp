#include "search/poll.h"

#include "hash/hashtable.h"
#include "platform/clock.h"
#include "search/report.h"
#include "search/searchvars.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/pending.h"
#include "services/random.h"

namespace {

constexpr int64_t QuickPollPeriodMs = 5000;  // poll more often early in a search
constexpr int64_t QuietStartMs = 2000;       // no periodic lines before this
constexpr int64_t TablebaseCheckPeriodMs = 2000;
constexpr int64_t CurrLinePeriodMs = 750;
constexpr int64_t HashLinePeriodMs = 1500;
constexpr uint64_t FirstIterationAllowance = 8;
constexpr int WaitSliceMs = 50;

int64_t lastCurrLine;  // elapsed times of the last periodic lines
int64_t lastHashLine;
int64_t lastTablebaseCheck;

bool thinking() { return searchControl.searchState == SearchThinking; }

// Node budget used up. A fixed-depth or node search stops; otherwise the
// engine spends its normal thinking time first, so that a weakened engine
// does not answer at once, and a pondering one keeps pondering.
void nodeLimitReached(int64_t elapsed) {
  const TimeControl& tc = timeControl;
  if (tc.mode == LevelDepth && thinking()) {
    searchControl.stopRequested = 1;
    return;
  }
  int64_t wait = int64_t(tc.targetTime) + tc.extension;
  if (tc.mode != LevelMoveTime) wait = varyWait(wait, nextRandom());
  while (!searchControl.stopRequested) {
    // A depth level has no time to spend once the ponder is over.
    if (thinking() && (elapsed >= wait || tc.mode == LevelDepth)) break;
    sleepMs(WaitSliceMs);
    handlePendingInput();
    elapsed = elapsedMs();
  }
  searchControl.stopRequested = 1;
}

void periodicLines(int64_t elapsed) {
  if (elapsed < QuietStartMs) return;
  if (engineOptions.showCurrLine && elapsed - lastCurrLine > CurrLinePeriodMs) {
    lastCurrLine = elapsed;
    printCurrLine();
  }
  // Deep in a long search, slow probes move the probing ply towards the root.
  if (elapsed - lastTablebaseCheck > TablebaseCheckPeriodMs) {
    lastTablebaseCheck = elapsed;
    if (sv.tablebaseWindow < sv.iterationDepth - 10 &&
        sv.tablebaseTimeUs / 1000 * 100 / elapsed > engineOptions.tablebaseRateLimit)
      ++sv.tablebaseWindow;
  }
  if (tableExists() && elapsed - lastHashLine > HashLinePeriodMs) {
    lastHashLine = elapsed;
    printHashfull();
  }
}

}  // namespace

void startPollPeriods() { lastCurrLine = lastHashLine = lastTablebaseCheck = 0; }

void pollSearch(Position&) {
  const TimeControl& tc = timeControl;
  const int64_t elapsed = elapsedMs();

  if (tc.nodeLimit && sv.nodes >= tc.nodeLimit &&
      (sv.scoreStable || sv.iterationDepth > 1 || sv.nodes >= FirstIterationAllowance * tc.nodeLimit))
    nodeLimitReached(elapsed);

  sv.nextPoll = sv.nodes + (elapsed < QuickPollPeriodMs ? tc.firstPollInterval : tc.pollInterval);
  periodicLines(elapsed);
  if (searchControl.stopRequested) return;

  handlePendingInput();
  if (searchControl.stopRequested || !thinking()) return;

  // The hard limit holds from the first iteration on: with a short clock
  // the early iterations alone could otherwise overstep it.
  if (elapsed >= tc.maxTime)
    searchControl.stopRequested = 1;
  else if (sv.iterationDepth > 4 && sv.scoreStable &&
           elapsed >= int64_t(tc.targetTime) + tc.baseTime + tc.extension)
    searchControl.stopRequested = 1;
}
