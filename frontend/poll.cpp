/*
 * Implements the poll the search calls every so many nodes. pollSearch checks the node budget,
 * sets the node count of the next poll, hands a waiting command line to the command handler, and
 * stops a thinking search whose time is spent; stopping is done only through
 * searchControl.stopRequested.
 */
#include "frontend/poll.h"

#include "frontend/commands.h"
#include "frontend/control.h"
#include "frontend/limits.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "search/searchvars.h"

bool pollReadsInput = true;

namespace {

constexpr int64_t QuickPollPeriodMs = 5000;   // poll more often early in a search
constexpr uint64_t FirstIterationAllowance = 8;
constexpr int WaitSliceMs = 50;

bool thinking() { return searchControl.searchState == SearchThinking; }

// Node budget used up: stop, or in a clock level spend the thinking time
// first so that a weakened engine does not answer at once.
void nodeLimitReached(int64_t elapsed) {
  const TimeControl& tc = timeControl;
  // In a depth level a thinking search stops at once; otherwise this waits in 50 ms slices, still
  // taking commands, until a stop comes or a thinking search reaches its target plus extension.
  if (tc.mode == LevelDepth && thinking()) {
    searchControl.stopRequested = 1;
    return;
  }
  const int64_t wait = int64_t(tc.targetTime) + tc.extension;
  while (!searchControl.stopRequested) {
    if (thinking() && elapsed >= wait) break;
    sleepMs(WaitSliceMs);
    handlePendingInput();
    elapsed = tickMs() - sv.startTime;
  }
  searchControl.stopRequested = 1;
}

}  // namespace

bool handlePendingInput() {
  if (!pollReadsInput || !inputAvailable()) return false;
  handleCommand();
  return true;
}

void pollSearch(Position&) {
  const TimeControl& tc = timeControl;
  const int64_t elapsed = tickMs() - sv.startTime;

  // The limit counts only once the score is stable or iteration 2 has begun, or at eight times the
  // limit: with 1000 nodes the first iteration may run to 8000.
  if (tc.nodeLimit && sv.nodes >= tc.nodeLimit &&
      (sv.scoreStable || sv.iterationDepth > 1 || sv.nodes >= FirstIterationAllowance * tc.nodeLimit))
    nodeLimitReached(elapsed);

  sv.nextPoll = sv.nodes + (elapsed < QuickPollPeriodMs ? tc.firstPollInterval : tc.pollInterval);
  if (searchControl.stopRequested) return;

  handlePendingInput();
  if (searchControl.stopRequested) return;

  if (thinking() && sv.iterationDepth > 4) {
    if (elapsed >= tc.maxTime ||
        (elapsed >= int64_t(tc.targetTime) + tc.baseTime + tc.extension && sv.scoreStable))
      searchControl.stopRequested = 1;
  }
}
