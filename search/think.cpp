#include "search/think.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "eval/settings.h"
#include "frontend/control.h"
#include "frontend/limits.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/poll.h"
#include "frontend/report.h"
#include "platform/clock.h"
#include "search/hashtable.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/searchvars.h"

RootMove rootMoves[RootMovesMax + 1];
int rootMoveCount;
char rootLines[RootMovesMax + 1][PvLineSize];

namespace {

constexpr int32_t AspirationWindow = 25;
constexpr int32_t FailWidening = 50;
constexpr int32_t NewBestWindow = 35;
constexpr int32_t NoScore = -MateScore - 1;
constexpr int WaitSliceMs = 10;

int pieceCountOf(const Position& pos, int color, int kind) { return pos.pieceCount[makePiece(color, kind)]; }

int officers(const Position& pos, int color) {
  return pieceCountOf(pos, color, Knight) + pieceCountOf(pos, color, Bishop) +
         pieceCountOf(pos, color, Rook) + pieceCountOf(pos, color, Queen);
}

// Switches and limits the search reads, from the options and the root.
void setSearchSwitches(const Position& pos, const PlyState& root) {
  const EngineOptions& o = engineOptions;
  const bool ending = (gameStage & StageEndingMask) != 0;
  const int pawns = pos.pieceCount[WPawn] + pos.pieceCount[BPawn];

  sv.rootSide = root.side;
  sv.rootMaterialDiff = root.material[root.side] - root.material[1 - root.side];
  sv.nullMoveOn = true;
  sv.futilityOn = o.forwardPruning > 0;
  sv.futilityDepth = o.forwardPruning;
  sv.multiCutOn = o.styleFlagC &&
                  (!ending || (officers(pos, White) >= 2 && officers(pos, Black) >= 2 &&
                               root.phase[White] >= 6 && root.phase[Black] >= 6 && pawns >= 7));
  const bool enoughPieces =
      (officers(pos, White) >= 2 && officers(pos, Black) >= 2) ||
      (pieceCountOf(pos, White, Rook) + pieceCountOf(pos, White, Queen) > 0 &&
       pieceCountOf(pos, Black, Rook) + pieceCountOf(pos, Black, Queen) > 0);
  sv.hangingPly = o.styleFlagB && enoughPieces ? 4 : 99;
  sv.lateMoveReductionOn = o.styleFlagA != 0;
  sv.singularOn = o.combinationsFlagB && !ending;
  sv.quiescenceChecks = o.combinationsFlagA != 0;
  sv.checkExtensionPly = 99;
  sv.pawnEndingExtensions = true;
  sv.windowNarrowing = true;
  sv.useTable = tableExists();
  sv.bitbaseLimit = sv.bitbaseQuiesceLimit = sv.tablebaseLimit = 0;
  sv.bitbaseWindow = sv.tablebaseWindow = 0;
  sv.r4Depth = ending ? 3 : 2;
  sv.multiCutR4Depth = ending ? 5 : 4;

  // Contempt from the engine's view; small in reduced material.
  const int32_t d = o.drawScore;
  const bool noQueens = pos.pieceCount[WQueen] + pos.pieceCount[BQueen] == 0;
  const bool noPieces = officers(pos, White) + officers(pos, Black) -
                            pos.pieceCount[WQueen] - pos.pieceCount[BQueen] == 0;
  const int32_t c = noQueens || noPieces || ending ? d / 4 : d;
  sv.drawShift = noQueens || noPieces ? 7 : 3;
  contempt[engineSide] = c;
  contempt[1 - engineSide] = -c;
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

void reportPv(int depth, Move m, int32_t score, int bound) {
  ReportLine line;
  printPv(depth, m, score, bound, line);
}

void sendMultiPvLine(int number, const char* text) {
  ReportLine line;
  line.add("info multipv ").add(number).add(" ").add(text);
  sendLine(line.text);
}

// Writes the finished iteration's result for the root position itself.
void storeRootResult(PlyState& root, int depth) {
  if (!root.bestMove || stopped()) return;
  if (!isTactical(root.bestMove)) addHistory(position, root.side, root.bestMove, depth * depth);
  storeRoot(root, depth);
}

// The iteration with one principal variation: the first move with an
// aspiration window, the others with a null window.
void iterateSingle(PlyState& root, int i) {
  const int32_t prev = root.score;
  int32_t alpha = std::abs(prev) <= MateBound ? prev - AspirationWindow : -MateScore;
  int32_t beta = std::abs(prev) <= MateBound ? prev + AspirationWindow : MateScore;

  RootMove& first = rootMoves[0];
  printCurrMove(first.move, 1, i);
  uint64_t before = sv.nodes;
  int32_t r = searchRootMove(root, first, alpha, beta, i - 1, PvNode);
  if (stopped()) return;
  if (r >= beta) {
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
    sv.scoreStable = false;
    reportPv(i, first.move, r, BoundUpper);
    int32_t hi = r;
    r = searchRootMove(root, first, hi - FailWidening, hi, i - 1, PvNode);
    if (stopped()) return;
    if (r <= hi - FailWidening) {
      reportPv(i, first.move, r, BoundUpper);
      hi = r;
      r = searchRootMove(root, first, -MateScore, hi, i - 1, PvNode);
      if (stopped()) return;
    }
  }
  root.score = r;
  root.bestMove = first.move;
  first.key += int64_t(sv.nodes - before);
  reportPv(i, first.move, r, BoundExact);

  for (int k = 1; k < rootMoveCount && !stopped(); ++k) {
    RootMove& rm = rootMoves[k];
    printCurrMove(rm.move, k + 1, i);
    before = sv.nodes;
    const int32_t best = root.score;
    int32_t s = searchRootMove(root, rm, best, best + 1, i - 1, CutNode);
    if (!stopped() && s > best) {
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
        reportPv(i, rm.move, s2, BoundExact);
      }
    }
    rm.key += int64_t(sv.nodes - before);
  }
}

// The iteration with several principal variations: the first n moves get
// windows around their last scores, the rest a null window at the n-th.
void iterateMulti(PlyState& root, int i, int n) {
  n = std::min(n, rootMoveCount);
  for (int k = 0; k < rootMoveCount && !stopped(); ++k) {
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
    rm.key += int64_t(sv.nodes - before);
    if (stopped()) break;
    if (s == NoScore) continue;
    rm.score = s;
    ReportLine line;
    printPv(i, rm.move, s, BoundExact, line);
    std::memcpy(rootLines[rm.lineSlot], line.text, line.length + 1);
    // Keep the n best in front, best first.
    for (int j = k; j > 0 && rootMoves[j].score > rootMoves[j - 1].score; --j)
      std::swap(rootMoves[j], rootMoves[j - 1]);
    if (k >= n) rootMoves[n].score = NoScore;  // pushed out of the top n
  }
  root.bestMove = rootMoves[0].move;
  root.score = rootMoves[0].score;
  if (i >= 4 || stopped())
    for (int k = 0; k < n; ++k)
      if (rootMoves[k].score != NoScore)
        sendMultiPvLine(k + 1, rootLines[rootMoves[k].lineSlot]);
}

// Builds the root list: every legal move, keyed by its capture score minus
// the evaluation after it, so the best-looking move comes first.
void buildRootList(PlyState& root) {
  Position& pos = position;
  Move legal[MovesPerPly];
  root.generated = 0;
  root.hashMove = root.pickMove = 0;
  const int n = generateLegalMoves(pos, root, legal);
  rootMoveCount = 0;
  for (int k = 0; k < n && rootMoveCount < RootMovesMax; ++k) {
    const Move m = legal[k];
    if (searchLimits.searchMoves[0] &&
        std::none_of(searchLimits.searchMoves, searchLimits.searchMoves + SearchMovesMax + 1,
                     [m](Move s) { return s && (s & 0x3FFF) == (m & 0x3FFF) &&
                                          movePromotion(s) == movePromotion(m); }))
      continue;
    root.move = m;
    PlyState* child = makeMove(pos, root);
    const int32_t after = evaluatePosition(*child, -MateScore, MateScore, 0);
    unmakeMove(pos, root);
    const int64_t key = (isTactical(m) ? scoreCapture(pos, m) : 0) - after;
    rootMoves[rootMoveCount] = RootMove{m, key, NoScore, rootMoveCount};
    ++rootMoveCount;
  }
  rootMoves[rootMoveCount] = RootMove{0, 0, NoScore, rootMoveCount};
  root.generated = 0;
  root.tacticalEnd = root.tacticalBegin;
  root.quietEnd = root.quietBegin;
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
  e.test1 = o.test1, e.test2 = o.test2, e.test3 = o.test3;
  e.styleFlagA = o.styleFlagA, e.styleFlagB = o.styleFlagB, e.styleFlagC = o.styleFlagC;
  e.combinationsFlagA = o.combinationsFlagA, e.combinationsFlagB = o.combinationsFlagB;
}

void startSearch(Position& pos) {
  copyEvalSettings();
  std::memset(pos.history, 0, sizeof pos.history);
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
  sv.iterationDepth = 0;
  if (timeControl.useClock) computeBudget();
  for (int i = 1; i < MaxPly; ++i) pos.ply[i].key[0] = pos.ply[i].key[1] = 0;
}

// A pondering or infinite search that ended by itself waits for the word
// that lets it answer.
void waitWhileNoAnswerIsWanted() {
  if (!pollReadsInput) return;  // nobody could ever tell it to answer
  while (!searchControl.stopRequested &&
         (searchControl.searchState == SearchPondering || searchLimits.infinite)) {
    if (!handlePendingInput()) sleepMs(WaitSliceMs);
  }
}

}  // namespace

Move think(Position& pos) {
  startSearch(pos);
  PlyState& root = prepareRoot(pos);
  setSearchSwitches(pos, root);
  writeSignatureSlots(searchStamp);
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
  // does not adjudicate would otherwise see no move.
  if (rootDecided(pos, root)) {
    waitWhileNoAnswerIsWanted();
    return rootMoves[0].move;
  }

  const int multiPV = engineOptions.multiPV;
  for (int i = 1; i <= DepthMax && i <= timeControl.maxDepth && !stopped(); ++i) {
    if (!(engineOptions.analyseMode || multiPV > 1 || i <= MateScore - std::abs(root.score) ||
          root.score < -MateBound))
      break;
    setIterationValues(i);
    sortRootMoves(root.bestMove);
    if (multiPV > 1) iterateMulti(root, i, multiPV);
    else iterateSingle(root, i);
    if (stopped()) break;
    sv.scoreStable = true;
    storeRootResult(root, i);
    handlePendingInput();
    if (!stopped()) printNodes();
  }
  if (!root.bestMove) root.bestMove = rootMoves[0].move;
  waitWhileNoAnswerIsWanted();
  printStatus();
  return root.bestMove;
}
