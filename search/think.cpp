#include "search/think.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/capturescore.h"
#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "book/book.h"
#include "egtb/probe.h"
#include "egtb/tablebase.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/style.h"
#include "eval/terms.h"
#include "hash/hashtable.h"
#include "platform/clock.h"
#include "platform/cputime.h"
#include "search/learn.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/report.h"
#include "search/search.h"
#include "search/searchvars.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/output.h"
#include "services/pending.h"

RootMove rootMoves[RootMovesMax + 1];
int rootMoveCount;
RootTimeState rootTime;

namespace {

constexpr int32_t AspirationWindow = 25;
constexpr int32_t FailWidening = 50;
constexpr int32_t NewBestWindow = 35;
constexpr int32_t NoScore = -MateScore - 1;
constexpr int WaitSliceMs = 10;

// Time rules.
constexpr int32_t StableMargin = 25;       // a score this close to the last counts as stable
constexpr int32_t FailLowReserveShift = 500;
constexpr int ExtensionRuleDepth = 3;      // maxTime and easy-move changes from here
constexpr int TimeStopDepth = 4;           // clock stops between iterations from here
constexpr int EasyMoveDepth = 7;
constexpr int EasyMoveShare = 72;          // percent of the iteration's nodes
constexpr int EasyMoveShareEnding = 82;
constexpr int RecaptureShareBonus = 10;
constexpr int64_t EasyMoveMinElapsed = 500;
constexpr int EasyMoveHalvings = 2;
constexpr int SingleMoveLastDepth = 10;
constexpr int RefutationDepth = 8;
// Tablebases are probed in endings, or from this many pieces down; bitbases
// from this many.
constexpr int TablebaseRootPieces = 12;
constexpr int BitbaseRootPieces = 16;
// Probes may take this share of the time (percent) before the window grows.
constexpr int64_t TablebaseWindowCheckMs = 200;
constexpr int TablebaseWindowMax = 3;

// Switches and limits the search reads, from the options and the root.
void setSearchSwitches(const Position& pos, const PlyState& root) {
  const EngineOptions& o = engineOptions;
  const StyleValues& style = styleValues;
  const bool ending = (gameStage & StageEndingMask) != 0;

  sv.rootSide = root.side;
  sv.rootMaterialDiff = root.material[root.side] - root.material[1 - root.side];
  sv.rootPawnEnding = root.phase[White] == 0 && root.phase[Black] == 0;
  sv.nullMoveOn = true;
  sv.futilityOn = o.forwardPruning > 0;
  sv.futilityDepth = o.forwardPruning;
  sv.multiCutOn = style.styleAttack != 0;
  sv.hangingPly = style.styleDepthGate;
  sv.lateMoveReductionOn = o.styleFlagA != 0;
  sv.moveCountPruningOn = sv.futilityOn && sv.lateMoveReductionOn;
  sv.singularOn = style.comboSearch != 0;
  sv.quiescenceChecks = style.comboKingMarks != 0;
  sv.checkExtensionPly = 99;
  sv.pawnEndingExtensions = true;
  sv.windowNarrowing = true;
  sv.useTable = tableExists();
  sv.bitbaseLimit = o.useBitbases && (ending || root.pieceTotal <= BitbaseRootPieces)
                        ? bitbasePieceLimit() : 0;
  sv.bitbaseQuiesceLimit = o.bitbasesAlways ? bitbasePieceLimit() : 0;
  bitbaseProbeInEval = false;  // until the root has been probed
  sv.tablebaseLimit = o.useTablebases && (ending || root.pieceTotal <= TablebaseRootPieces)
                          ? TBMaxPiece() : 0;
  sv.tablebaseWindow = o.tablebaseProbeOffset;
  sv.bitbaseWindow = o.bitbasesLikeTablebases ? sv.tablebaseWindow : o.bitbaseBias;
  sv.r4Depth = ending ? 3 : 2;
  sv.multiCutR4Depth = ending ? 5 : 4;
  // Draws are shifted less towards zero with reduced material.
  const bool noQueens = pos.pieceCount[WQueen] + pos.pieceCount[BQueen] == 0;
  int pieces = 0;
  for (int p : {WKnight, WBishop, WRook, BKnight, BBishop, BRook}) pieces += pos.pieceCount[p];
  const bool noPieces = pieces == 0;
  sv.drawShift = noQueens || noPieces ? 7 : 3;
}

void setIterationValues(int i) {
  sv.iterationDepth = i;
  const int s = engineOptions.selectivity;
  int ceiling = s >= 0 ? s + i : s == -1 ? 2 * i : s == -2 ? 3 * i : int(1.5 * i) + i;
  sv.extensionCeiling = std::min(ceiling, DepthMax);
  sv.singularPlyLimit = i;
}

// Sort by key, the current best first; an insertion sort keeps equal keys
// in order without the buffer a library sort may allocate.
void sortRootMoves(Move best) {
  auto before = [best](const RootMove& a, const RootMove& b) {
    if ((a.move == best) != (b.move == best)) return a.move == best;
    return a.key > b.key;
  };
  for (int i = 1; i < rootMoveCount; ++i) {
    const RootMove m = rootMoves[i];
    int j = i;
    for (; j > 0 && before(m, rootMoves[j - 1]); --j) rootMoves[j] = rootMoves[j - 1];
    rootMoves[j] = m;
  }
}

// A root that is over already: fifty moves, or too little material for
// either side to win.
bool rootDecided(const Position& pos, const PlyState& root) {
  if (pos.repetitionTop - root.repetitionBase >= 100) return true;
  for (int c = 0; c < ColorNb; ++c)
    if (root.material[c] == 0 && (root.material[1 - c] == 0 || root.material[1 - c] == 325))
      return true;
  return false;
}

int32_t searchRootMove(PlyState& root, const RootMove& rm, int32_t alpha, int32_t beta, int depth,
                       int nodeType) {
  Position& pos = position;
  root.move = rm.move;
  PlyState* child = makeMove(pos, root);
  const int32_t r = -search(*child, -beta, -alpha, depth, sv.nullMoveOn, 0, nodeType);
  unmakeMove(pos, root);
  return r;
}

bool stopped() { return searchControl.stopRequested != 0; }

// A root move's share of the nodes: for this iteration, and added to its
// ordering key.
void chargeNodes(RootMove& rm, uint64_t before) {
  rm.iterationNodes = sv.nodes - before;
  rm.key += int64_t(rm.iterationNodes);
}

void reportPv(int depth, Move m, int32_t score, int bound) {
  ReportLine line;
  printPv(depth, m, score, bound, line);
}

// Writes the finished iteration's result for the root position itself.
void storeRootResult(PlyState& root, int depth) {
  if (!root.bestMove || stopped()) return;
  if (!isTactical(root.bestMove))
    addHistory(position, root.side, root.bestMove, historyBonus(depth));
  storeRoot(root, depth);
}

bool thinkingNow() { return searchControl.searchState == SearchThinking; }

// Time added to the plan: the extension grows with the trouble the
// iteration is in, and the hard limit follows the score.
void addExtension(int64_t ms) {
  timeControl.extension = int32_t(std::min<int64_t>(timeControl.extension + ms, TimeForever / 4));
}

// A falling score raises the limit as a fail-low does: within a few
// targets, and not at all once the game is lost.
void followScore(int i, int32_t score, int32_t prev) {
  if (!rootTime.clockSearch || i < ExtensionRuleDepth) return;
  const int32_t change = score - prev;
  if (change >= 0)
    timeControl.maxTime = maxTimeFor(reservePercent(change));
  else if (prev >= LostScore)
    timeControl.maxTime = failLowMaxTime(change);
}

void failHighRule() {
  if (!rootTime.clockSearch) return;
  addExtension(elapsedMs() / 2);
  rootTime.extensionCount = 1;
}

// A fail-low buys time to find a way out, within a few targets; a game
// already lost gains nothing from it, so there the clock rules stay as
// they were, the stable mark included.
void failLowRule(int i, int32_t score, int32_t prev) {
  if (rootTime.clockSearch && prev < LostScore) return;
  sv.scoreStable = false;
  if (!rootTime.clockSearch) return;
  addExtension(elapsedMs());
  rootTime.extensionCount = 1;
  if (i >= ExtensionRuleDepth)
    timeControl.maxTime = failLowMaxTime(score - prev - FailLowReserveShift);
}

void failLowAgainRule(int32_t prev) {
  if (!rootTime.clockSearch || prev < LostScore) return;
  addExtension(elapsedMs());
  ++rootTime.extensionCount;
}

void inWindowRule(int32_t score, int32_t prev) {
  const int32_t drop = prev - score;
  if (!rootTime.clockSearch || drop <= 0) return;
  const int64_t elapsed = elapsedMs();
  const int64_t added = elapsed * drop / AspirationWindow;
  addExtension(added);
  if (added > elapsed / 2) rootTime.extensionCount = 1;
}

// Easy-move time goes back into the plan once the choice is open again.
void giveBackEasyMoveTime() {
  timeControl.targetTime += rootTime.targetTakenBack;
  timeControl.baseTime += rootTime.targetTakenBack;
  rootTime.targetTakenBack = 0;
}

void newBestRule(int i, int32_t score, int32_t prev) {
  rootTime.bestMoveChanged = true;
  if (rootTime.clockSearch) {
    if (i >= ExtensionRuleDepth) rootTime.easyMoveAllowed = false;
    giveBackEasyMoveTime();
    const int64_t elapsed = elapsedMs();
    if (rootTime.extensionCount == 0) addExtension(elapsed / 2);
    else if (rootTime.extensionCount == 1) addExtension(elapsed / 4);
    if (rootTime.extensionCount < 2) ++rootTime.extensionCount;
  }
  if (score + StableMargin >= prev) sv.scoreStable = true;
  followScore(i, score, prev);
}

void newBestConfirmedRule(int i, int32_t score, int32_t prev) {
  if (score >= prev - StableMargin) sv.scoreStable = true;
  if (rootTime.clockSearch && score > prev) timeControl.extension /= 2;
  followScore(i, score, prev);
}

bool betweenMovesStop(int i) {
  if (i <= TimeStopDepth || !thinkingNow()) return false;
  const TimeControl& tc = timeControl;
  const int64_t elapsed = elapsedMs();
  return elapsed >= tc.maxTime ||
         (sv.scoreStable && elapsed >= int64_t(tc.targetTime) + tc.extension);
}

// The opponent's last move took a piece of the capturer's own value, and
// `best` takes back on that square.
bool isRecapture(Move best) {
  const Move last = currentEntry().move;
  return last && isCapture(last) &&
         SearchValue[moveCaptured(last)] == SearchValue[movingPiece(last)] &&
         moveTo(best) == moveTo(last);
}

// A best move that took nearly all of the iteration's nodes is clear
// enough to play sooner: halve the plan, at most twice (a recapture every
// time).
void easyMoveRule(int i, const RootMove& best, uint64_t iterationNodes) {
  if (!rootTime.easyMoveAllowed || rootMoveCount <= 1 || i < EasyMoveDepth || !iterationNodes)
    return;
  const bool recapture = isRecapture(best.move);
  int threshold = (gameStage & StageEndingMask) ? EasyMoveShareEnding : EasyMoveShare;
  if (recapture) threshold -= RecaptureShareBonus;
  const uint64_t share = best.iterationNodes * 100 / iterationNodes;
  if (share < uint64_t(threshold) || elapsedMs() <= EasyMoveMinElapsed) return;
  if (!recapture) --rootTime.easyMoveCountdown;
  if (rootTime.easyMoveCountdown < 0) return;
  const int32_t half = timeControl.targetTime / 2;
  rootTime.targetTakenBack += half;
  timeControl.targetTime -= half;
  timeControl.baseTime /= 2;
}

// Most of the plan used: another iteration would not finish. Near its end
// stop anyway, earlier only when the best move held all iteration.
void planUsedRule(int i) {
  if (!thinkingNow() || i < TimeStopDepth) return;
  const bool ponder = engineOptions.ponder != 0;
  const int64_t plan = int64_t(timeControl.targetTime) + timeControl.extension;
  const int64_t elapsed = elapsedMs();
  if (elapsed * 100 <= plan * (ponder ? 75 : 70)) return;
  if (elapsed * 100 >= plan * (ponder ? 95 : 90) || !rootTime.bestMoveChanged)
    searchControl.stopRequested = 1;
}

void endOfIterationRules(int i, const PlyState& root, int32_t prev) {
  if (!rootTime.clockSearch) return;
  TimeControl& tc = timeControl;
  if (root.score >= prev - StableMargin) tc.extension /= 2;
  tc.targetTime += tc.extension;
  tc.extension = 0;
  const Move best = root.bestMove;
  if (stopped() || !best) return;
  // After a quiet pawn move neither rule runs.
  if (!isTactical(best) && kindOf(movingPiece(best)) == Pawn) return;
  uint64_t iterationNodes = 0;
  const RootMove* bestEntry = nullptr;
  for (int k = 0; k < rootMoveCount; ++k) {
    iterationNodes += rootMoves[k].iterationNodes;
    if (rootMoves[k].move == best) bestEntry = &rootMoves[k];
  }
  if (bestEntry) easyMoveRule(i, *bestEntry, iterationNodes);
  planUsedRule(i);
}

// Between iterations: the clock's last word, then waiting input.
void betweenIterations(int i) {
  const TimeControl& tc = timeControl;
  if (rootTime.clockSearch && i >= TimeStopDepth && thinkingNow()) {
    const int64_t elapsed = elapsedMs();
    if (elapsed >= tc.maxTime || elapsed >= tc.targetTime) searchControl.stopRequested = 1;
  }
  if (!stopped()) handlePendingInput();
  // One legal move: a few iterations give the GUI a line, no more.
  if (rootTime.clockSearch && rootTime.singleMove && thinkingNow() && i >= SingleMoveLastDepth)
    searchControl.stopRequested = 1;
}

void refutation(int i, Move m) {
  if (engineOptions.showRefutations && i >= RefutationDepth) printRefutation(m);
}

// The iteration with one principal variation: the first move with an
// aspiration window, the others with a null window.
void iterateSingle(PlyState& root, int i) {
  const int32_t prev = root.score;
  int32_t alpha = std::abs(prev) <= MateBound ? prev - AspirationWindow : -MateScore;
  int32_t beta = std::abs(prev) <= MateBound ? prev + AspirationWindow : MateScore;

  RootMove& first = rootMoves[0];
  rootTime.onFirstMove = true;
  printCurrMove(first.move, 1, i);
  uint64_t before = sv.nodes;
  int32_t r = searchRootMove(root, first, alpha, beta, i - 1, PvNode);
  if (stopped()) return;
  if (r >= beta) {
    failHighRule();
    learnFailedWindow(i, r, prev, false);
    reportPv(i, first.move, r, BoundLower);
    int32_t lo = r;
    r = searchRootMove(root, first, lo, lo + FailWidening, i - 1, PvNode);
    if (stopped()) return;
    if (r < lo) r = lo;
    if (r >= lo + FailWidening) {
      reportPv(i, first.move, r, BoundLower);
      lo = r;
      r = searchRootMove(root, first, lo, MateScore, i - 1, PvNode);
      if (stopped()) return;
      if (r < lo) r = lo;
    }
  } else if (r <= alpha) {
    failLowRule(i, r, prev);
    learnFailedWindow(i, r, prev, false);
    reportPv(i, first.move, r, BoundUpper);
    int32_t hi = r;
    r = searchRootMove(root, first, hi - FailWidening, hi, i - 1, PvNode);
    if (stopped()) return;
    if (r <= hi - FailWidening) {
      failLowAgainRule(prev);
      learnFailedWindow(i, r, prev, true);
      reportPv(i, first.move, r, BoundUpper);
      hi = r;
      r = searchRootMove(root, first, -MateScore, hi, i - 1, PvNode);
      if (stopped()) return;
    }
  } else {
    inWindowRule(r, prev);
  }
  root.score = r;
  root.bestMove = first.move;
  chargeNodes(first, before);
  reportPv(i, first.move, r, BoundExact);
  refutation(i, first.move);
  rootTime.onFirstMove = false;

  for (int k = 1; k < rootMoveCount && !stopped(); ++k) {
    if (betweenMovesStop(i)) {
      searchControl.stopRequested = 1;
      break;
    }
    RootMove& rm = rootMoves[k];
    printCurrMove(rm.move, k + 1, i);
    before = sv.nodes;
    const int32_t best = root.score;
    int32_t s = searchRootMove(root, rm, best, best + 1, i - 1, CutNode);
    bool becameBest = false;
    if (!stopped() && s > best) {
      newBestRule(i, s, prev);
      reportPv(i, rm.move, s, BoundLower);
      const int32_t upper = s < -MateBound ? 0 : s + NewBestWindow;
      int32_t s2 = searchRootMove(root, rm, s, upper, i - 1, PvNode);
      if (!stopped() && s2 >= upper) {
        reportPv(i, rm.move, s2, BoundLower);
        s2 = searchRootMove(root, rm, s2, MateScore, i - 1, PvNode);
      }
      if (!stopped()) {
        if (s2 < s) s2 = s;
        root.score = s2;
        root.bestMove = rm.move;
        becameBest = true;
        learnNewBest(i);
        newBestConfirmedRule(i, s2, prev);
        reportPv(i, rm.move, s2, BoundExact);
      }
    }
    chargeNodes(rm, before);
    if (!stopped() && !becameBest) refutation(i, rm.move);
  }
}

// The iteration with several principal variations: the first n moves get
// windows around their last scores, the rest a null window at the n-th.
void iterateMulti(PlyState& root, int i, int n) {
  n = std::min(n, rootMoveCount);
  rootTime.onFirstMove = true;
  for (int k = 0; k < rootMoveCount && !stopped(); ++k) {
    if (k > 0 && betweenMovesStop(i)) {
      searchControl.stopRequested = 1;
      break;
    }
    RootMove& rm = rootMoves[k];
    printCurrMove(rm.move, k + 1, i);
    const uint64_t before = sv.nodes;
    int32_t s;
    if (k < n) {
      const int32_t centre = rm.score != NoScore ? rm.score : rootMoves[0].score;
      const int32_t width = rm.score != NoScore ? FailWidening : 2 * FailWidening;
      const int32_t a = centre == NoScore ? -MateScore : centre - width;
      const int32_t b = centre == NoScore ? MateScore : centre + width;
      s = searchRootMove(root, rm, a, b, i - 1, PvNode);
      if (!stopped() && s <= a) s = searchRootMove(root, rm, -MateScore, s + 1, i - 1, PvNode);
      else if (!stopped() && s >= b) s = searchRootMove(root, rm, s - 1, MateScore, i - 1, PvNode);
    } else {
      const int32_t bar = rootMoves[n - 1].score;
      s = searchRootMove(root, rm, bar, bar + 1, i - 1, CutNode);
      if (!stopped() && s > bar) s = searchRootMove(root, rm, bar, MateScore, i - 1, PvNode);
      else s = NoScore;
    }
    chargeNodes(rm, before);
    rootTime.onFirstMove = false;
    if (stopped()) break;
    if (s == NoScore) continue;
    rm.score = s;
    ReportLine line;
    printPv(i, rm.move, s, BoundExact, line);
    recordMultiPv(rm.move, s, BoundExact, i, elapsedMs(), rootMoveCount, line);
    // Keep the n best in front, best first.
    for (int j = k; j > 0 && rootMoves[j].score > rootMoves[j - 1].score; --j) {
      if (j == 1) {
        rootTime.bestMoveChanged = true;
        learnNewBest(i);
      }
      std::swap(rootMoves[j], rootMoves[j - 1]);
    }
    if (k >= n) rootMoves[n].score = NoScore;  // pushed out of the top n
  }
  root.bestMove = rootMoves[0].move;
  root.score = rootMoves[0].score;
}

// Builds the root list: every legal move, keyed by its capture score minus
// the evaluation after it, so the best-looking move comes first.
void buildRootList(PlyState& root) {
  Position& pos = position;
  Move legal[MovesPerPly];
  const int n = generateLegalMoves(pos, root, legal);
  rootTime.singleMove = n == 1;
  // "searchmoves" keeps the moves it names; a list naming none of the
  // legal moves is ignored rather than leaving nothing to play.
  const Move* wanted = searchLimits.searchMoves;
  auto isWanted = [wanted](Move m) {
    for (const Move* s = wanted; *s; ++s)
      if (moveIndex(*s) == moveIndex(m) && movePromotion(*s) == movePromotion(m)) return true;
    return false;
  };
  const bool filter = wanted[0] && std::any_of(legal, legal + n, isWanted);
  rootMoveCount = 0;
  for (int k = 0; k < n && rootMoveCount < RootMovesMax; ++k) {
    const Move m = legal[k];
    if (filter && !isWanted(m)) continue;
    root.move = m;
    PlyState* child = makeMove(pos, root);
    const int32_t after = evaluatePosition(*child, -MateScore, MateScore, 0);
    unmakeMove(pos, root);
    const int64_t key = (isTactical(m) ? scoreCapture(pos, m) : 0) - after;
    rootMoves[rootMoveCount++] = RootMove{m, key, NoScore, 0};
  }
  rootMoves[rootMoveCount] = RootMove{0, 0, NoScore, 0};
  clearMoveLists(root);
}

// The evaluation reads its own copy of the weights and style settings.
void copyEvalSettings() {
  const EngineOptions& o = engineOptions;
  EvalSettings& e = evalSettings;
  e.queenPct = o.queenPct, e.queenEndgamePct = o.queenEndgamePct;
  e.rookPct = o.rookPct, e.rookEndgamePct = o.rookEndgamePct;
  e.bishopPct = o.bishopPct, e.bishopEndgamePct = o.bishopEndgamePct;
  e.knightPct = o.knightPct, e.knightEndgamePct = o.knightEndgamePct;
  e.pawnPct = o.pawnPct, e.pawnEndgamePct = o.pawnEndgamePct;
  e.kingSafetyPct = o.kingSafetyPct, e.centerControlPct = o.centerControlPct;
  e.pawnStructurePct = o.pawnStructurePct, e.pawnStructureEndgamePct = o.pawnStructureEndgamePct;
  e.passedPawnsPct = o.passedPawnsPct, e.passedPawnsEndgamePct = o.passedPawnsEndgamePct;
  e.bishopPairPct = o.bishopPairPct, e.bishopPairEndgamePct = o.bishopPairEndgamePct;
  e.knowledgeOrSpeed = o.knowledgeOrSpeed, e.drawScore = o.drawScore;
  e.selectivity = o.selectivity, e.forwardPruning = o.forwardPruning;
  e.preferOpenPositions = o.preferOpenPositions;
  e.engineSide = engineSide;
  e.test1 = o.test1, e.test2 = o.test2, e.test3 = o.test3;
  e.styleFlagA = o.styleFlagA, e.styleFlagB = o.styleFlagB, e.styleFlagC = o.styleFlagC;
  e.combinationsFlagA = o.combinationsFlagA, e.combinationsFlagB = o.combinationsFlagB;
}

void startSearch(Position& pos) {
  copyEvalSettings();
  ageHistory(pos);
  std::memset(pos.killers, 0, sizeof pos.killers);
  sv.nullSearches = sv.singularTests = sv.iidSearches = 0;
  newSearch();
  if (!engineOptions.keepHash) clearTable();
  if (!engineOptions.keepEvalCache) clearEvalCache();
  sv.startTime = tickMs();
  sv.nodes = 0;
  sv.nextPoll = std::min<uint64_t>(1000, timeControl.firstPollInterval);
  searchControl.stopRequested = 0;
  sv.scoreStable = true;
  sv.tablebaseHits = sv.bitbaseHits = 0;
  sv.moveCountPrunes = sv.reductions = 0;
  sv.tablebaseTimeUs = 0;
  sv.rootTablebaseValue = DatabaseNotCovered;
  evalBitbaseHits = 0;
  sv.iterationDepth = 0;
  for (Move& m : pvMoves) m = 0;
  startPollPeriods();
  rootTime = RootTimeState{};
  rootTime.clockSearch = timeControl.useClock != 0;
  rootTime.easyMoveAllowed = true;
  rootTime.easyMoveCountdown = EasyMoveHalvings;
  if (timeControl.useClock) computeBudget();
  for (int i = 1; i < MaxPly; ++i) pos.ply[i].key[0] = pos.ply[i].key[1] = 0;
}

// The book answers clock, move-time and depth searches, never the open-ended
// ones (infinite, nodes, mate), which run at depth 99.
bool bookAllowed() {
  return engineOptions.ownBook != 0 &&
         !(timeControl.mode == LevelDepth && timeControl.maxDepth == DepthMax);
}

// A pondering or infinite search that ended by itself waits for the word
// that lets it answer.
void waitWhileNoAnswerIsWanted() {
  if (!pendingCommandHandler) return;  // nobody could ever tell it to answer
  while (!searchControl.stopRequested &&
         (searchControl.searchState == SearchPondering || searchLimits.infinite)) {
    if (!handlePendingInput()) sleepMs(WaitSliceMs);
  }
}

// A root the tables know: they settle the score, so the table's stored
// moves and cutoffs would only get in their way.
void probeRootTablebase(Position& pos, PlyState& root) {
  if (root.pieceTotal > sv.tablebaseLimit) return;
  const int32_t v = probeTablebases(pos, root);
  if (v == DatabaseNotCovered) return;
  ++sv.tablebaseHits;
  sv.useTable = false;
  sv.bitbaseLimit = sv.bitbaseQuiesceLimit = 0;
  // As a score at the root's ply, the way the search would see it.
  const int ply = root.plyIndex;
  sv.rootTablebaseValue = v > 0 ? v - ply : v < 0 ? v + ply : 0;
}

// A root the bitbases know: its answer stands, so the search goes on
// without them.
void probeRootBitbase(Position& pos, PlyState& root) {
  if (root.pieceTotal > sv.bitbaseLimit) return;
  if (probeBitbases(pos, root) == DatabaseNotCovered) return;
  ++sv.bitbaseHits;
  sv.bitbaseLimit = sv.bitbaseQuiesceLimit = 0;
}

// Slow probes push the probing ply back towards the root.
void widenTablebaseWindow() {
  const int64_t elapsed = elapsedMs();
  if (elapsed <= TablebaseWindowCheckMs || sv.tablebaseWindow >= TablebaseWindowMax) return;
  if (sv.tablebaseTimeUs / 1000 * 100 > int64_t(engineOptions.tablebaseRateLimit) * elapsed)
    ++sv.tablebaseWindow;
}

// True when the search may stop because the tables' root answer stands.
// Reductions can hide the winner's quickest mate, so a slower mate of the
// same side agrees with the tables; a mate they rule out (by the other
// side, or quicker than they allow) makes them suspect: everything learned
// from them is dropped and the search goes on without them.
bool rootTablebaseSettles(PlyState& root) {
  const int32_t v = sv.rootTablebaseValue, s = root.score;
  if (v == DatabaseNotCovered || sv.tablebaseLimit == 0) return false;
  if (v == 0 || std::abs(s - v) <= 1) return true;
  const bool mates = s > MateBound, mated = s < -MateBound;
  if (!mates && !mated) return false;  // no verdict of its own yet
  const bool ruledOut = v > 0 ? mated || s > v + 1 : mates || s < v - 1;
  if (!ruledOut) return true;
  clearTable();
  clearEvalCache();
  sv.tablebaseLimit = 0;
  sv.rootTablebaseValue = DatabaseNotCovered;
  root.score = 0;
  return false;
}

}  // namespace

Move think(Position& pos) {
  startSearch(pos);
  const int64_t cpuAtStart = processCpuMs();
  PlyState& root = prepareRoot(pos);
  setSearchSwitches(pos, root);
  writeSignatureSlots(searchStamp);
  startLearning(pos, root);
  resetEvalExtremes();
  root.score = evaluatePosition(root, -MateScore, MateScore, 0);
  root.bestMove = 0;
  buildRootList(root);
  widenEvalExtremes();

  if (rootMoveCount == 0) {
    waitWhileNoAnswerIsWanted();
    return 0;
  }
  sortRootMoves(0);
  // A root that is already decided still gets a legal answer: a GUI that
  // does not adjudicate would otherwise see no move. So does a clock that
  // has run out: any legal move at once beats a loss on time.
  const bool outOfTime = rootTime.clockSearch && clockLeft() <= 0 && thinkingNow();
  if (rootDecided(pos, root) || outOfTime) {
    waitWhileNoAnswerIsWanted();
    return rootMoves[0].move;
  }

  if (bookAllowed()) {
    Move list[RootMovesMax + 1];
    for (int k = 0; k <= rootMoveCount; ++k) list[k] = rootMoves[k].move;
    if (const Move m = probeBook(root, list)) {
      root.bestMove = m;
      waitWhileNoAnswerIsWanted();
      const int64_t elapsed = elapsedMs();
      printStatus(elapsed > 0 ? (processCpuMs() - cpuAtStart) * 1000 / elapsed : 0);
      return m;
    }
  }

  probeRootTablebase(pos, root);
  probeRootBitbase(pos, root);
  // The evaluation asks the bitbases too where quiescence does: with
  // "Always", unless the root itself is known.
  bitbaseProbeInEval = sv.bitbaseQuiesceLimit > 0;

  const int multiPV = engineOptions.multiPV;
  if (multiPV > 1) {
    Move moves[RootMovesMax];
    for (int k = 0; k < rootMoveCount; ++k) moves[k] = rootMoves[k].move;
    startMultiPv(moves, rootMoveCount);
  }
  for (int i = 1; i <= DepthMax && i <= timeControl.maxDepth && !stopped(); ++i) {
    if (!(engineOptions.analyseMode || multiPV > 1 || i <= MateScore - std::abs(root.score) ||
          root.score < -MateBound))
      break;
    setIterationValues(i);
    sortRootMoves(root.bestMove);
    const int32_t prev = root.score;
    rootTime.extensionCount = 0;
    rootTime.bestMoveChanged = false;
    for (int k = 0; k < rootMoveCount; ++k) rootMoves[k].iterationNodes = 0;
    if (multiPV > 1) iterateMulti(root, i, multiPV);
    else iterateSingle(root, i);
    if (stopped()) break;
    sv.scoreStable = true;
    endOfIterationRules(i, root, prev);
    storeRootResult(root, i);
    learnIteration(i, root);
    printNodes();
    betweenIterations(i);
    widenTablebaseWindow();
    if (i > 3 && rootTablebaseSettles(root)) break;
  }
  if (!root.bestMove) root.bestMove = rootMoves[0].move;
  finishLearning(pos, root);
  waitWhileNoAnswerIsWanted();
  const int64_t elapsed = elapsedMs();
  printStatus(elapsed > 0 ? (processCpuMs() - cpuAtStart) * 1000 / elapsed : 0);
  return root.bestMove;
}
