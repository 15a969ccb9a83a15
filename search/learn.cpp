/*
 * Follows one search for position learning. startLearning resets the file-scope watch and loads
 * stored records, which may already mark the search worth keeping. learnIteration,
 * learnFailedWindow and learnNewBest raise that mark as evidence arrives, and finishLearning
 * appends the result unless its score was decided throughout. In analysis it also pins the table
 * entries of the last reported line.
 */
#include "search/learn.h"

#include <cstdlib>

#include "board/makemove.h"
#include "book/learning.h"
#include "book/pinned.h"
#include "hash/hashtable.h"
#include "search/nodescore.h"
#include "search/report.h"
#include "search/searchvars.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/output.h"

namespace {

constexpr int64_t KeepBudgetMs = 3000;     // shorter searches teach too little
constexpr int64_t KeepIterationMs = 3000;  // an iteration this long is worth keeping
constexpr int32_t KeepSwing = 50;          // score change over two iterations
constexpr int32_t KeepFail = 35;           // the first move this far outside its window
// A final score beyond plus or minus this, with every iteration on the same side of it, is not
// recorded.
constexpr int32_t DecidedScore = 400;

struct LearnWatch {
  bool worth;
  bool alwaysWon, alwaysLost;  // every iteration at least +400 / at most -400
  // Indexed by iteration depth; zeroed at each start, so unreached depths read 0.
  int32_t scores[DepthMax + 2];
  int32_t budget;
  bool clockSearch;
};

// Shared by every function here and reset by startLearning.
LearnWatch watch;

bool learningOn() { return engineOptions.positionLearning != 0; }

// Analysis keeps the pinned line: infinite searches and analyse mode.
bool analysing() {
  return engineOptions.analyseMode ||
         (timeControl.mode == LevelDepth && timeControl.maxDepth == DepthMax);
}

LearnSettings settings() {
  return {currentLearnSignature(), engineOptions.preferOpenPositions != 0, engineOptions.drawScore};
}

void pin(int side, uint32_t key0, const TableEntry& e) {
  if (pinEntry(side, slotOfKey(key0), e) == CannotOverwrite) infoString("cannot overwrite!");
}

}  // namespace

// The array passed to learningSignature changes with any listed option; the literal 100 and the
// character constants are fixed parts of it.
uint32_t currentLearnSignature() {
  const EngineOptions& o = engineOptions;
  const int32_t values[] = {
      o.useTablebases, o.useBitbases, o.tablebaseProbeOffset, o.tablebaseRateLimit,
      o.keepEvalCache, o.keepHash, o.queenPct, o.rookPct, o.bishopPct, o.knightPct, o.pawnPct,
      o.queenEndgamePct, o.rookEndgamePct, o.bishopEndgamePct, o.knightEndgamePct,
      o.pawnEndgamePct, o.kingSafetyPct, o.passedPawnsPct, o.passedPawnsEndgamePct,
      o.pawnStructurePct, o.pawnStructureEndgamePct, o.centerControlPct, o.bishopPairPct,
      o.bishopPairEndgamePct, 100, o.drawScore, o.selectivity, o.forwardPruning,
      o.preferOpenPositions, o.styleFlagA, o.styleFlagC, o.combinationsFlagA,
      o.combinationsFlagB, o.styleFlagB, '1', '0', ' ', 'U', 'C', 'I', o.test1, o.test2,
      o.test3};
  return learningSignature(values, int(std::size(values)));
}

void startLearning(Position& pos, PlyState& root) {
  watch = LearnWatch{};
  // Both start true and are ANDed per iteration, so one iteration short of plus or minus 400
  // clears them for the rest of the search.
  watch.alwaysWon = watch.alwaysLost = true;
  watch.budget = timeControl.targetTime;
  watch.clockSearch = timeControl.useClock != 0;
  currentRecord = LearnRecord{};
  if (learningOn() && tableExists()) watch.worth = loadLearning(pos, root, settings());
  if (!analysing()) unpinAll();
  if (tableExists()) restorePinned();
}

void learnIteration(int depth, const PlyState& root) {
  if (!learningOn()) return;
  noteResult(depth, root.score, root.bestMove, 0);
  const int32_t s = root.score;
  if (depth <= DepthMax) watch.scores[depth] = s;
  watch.alwaysWon &= s >= DecidedScore;
  watch.alwaysLost &= s <= -DecidedScore;
  if (elapsedMs() > KeepIterationMs) watch.worth = true;
  // From depth 5 the score is compared with the one two iterations back: 60 at depth 5 and 120 at
  // depth 7 swing by 60, above 50, so the search is kept.
  if (depth >= 5 && std::abs(s - watch.scores[depth - 2]) > KeepSwing) watch.worth = true;
}

void learnFailedWindow(int depth, int32_t score, int32_t prev, bool again) {
  if (depth >= 3 && (again || std::abs(score - prev) > KeepFail)) watch.worth = true;
}

void learnNewBest(int depth) {
  if (depth >= 3) watch.worth = true;
}

void finishLearning(Position& pos, PlyState& root) {
  if (!learningOn() || !root.bestMove || !tableExists()) return;
  // Clock searches with a budget of 3000 ms or less never write a record.
  if (watch.clockSearch && watch.budget <= KeepBudgetMs) return;
  const int32_t s = root.score;
  // Example: a final 450 after every iteration scored at least 400 is decided and skipped; a final
  // 450 after one iteration at 380 is not decided.
  const bool decided = (s > DecidedScore && watch.alwaysWon) || (s < -DecidedScore && watch.alwaysLost);
  if (watch.worth && !decided) {
    root.move = root.bestMove;
    if (PlyState* child = makeMove(pos, root)) {
      // The best move is made only to test whether the resulting position already occurred; a
      // repeating line is not stored.
      const bool repeats = repetitions(pos, *child, 1) >= 1;
      unmakeMove(pos, root);
      if (!repeats && !appendLearning(root, pvMoves[1], settings()))
        infoString("cannot write the learning file " + std::string(LearningFileName));
    }
  }
  if (!analysing()) return;
  // Every position of the last printed line, then the root's own primary entry when its key
  // matches, is pinned before refreshPinned.
  for (int i = 0; i < pvEntryCount; ++i) pin(pvEntries[i].side, pvEntries[i].key0, pvEntries[i].entry);
  const TableEntry& own = tableBucket(root.side, root.key[0]).primary;
  if (entryMatches(own, root.key[1])) pin(root.side, root.key[0], own);
  refreshPinned();
}
