#include "search/quiesce.h"

#include <algorithm>
#include <climits>

#include "board/makemove.h"
#include "board/movecheck.h"
#include "board/movegen.h"
#include "egtb/probe.h"
#include "eval/evaluate.h"
#include "eval/root.h"
#include "hash/hashtable.h"
#include "search/nodescore.h"
#include "search/ordering.h"
#include "search/searchvars.h"

namespace {

constexpr int32_t HopelessMargin = 1155;  // not even winning a queen helps
constexpr int32_t DeltaMargin = 100;
constexpr int32_t QuiesceCaptureFloor = -100;
constexpr int QuietCheckDepth = -5;

// Too little material for the lazy stand-pat: no queen and at most one
// rook, bishop or knight in all.
bool fewPieces(const Position& pos) {
  const int queens = pos.pieceCount[WQueen] + pos.pieceCount[BQueen];
  const int others = pos.pieceCount[WRook] + pos.pieceCount[BRook] + pos.pieceCount[WBishop] +
                     pos.pieceCount[BBishop] + pos.pieceCount[WKnight] + pos.pieceCount[BKnight];
  return queens == 0 && others <= 1;
}

// The opponent keeps getting checked: look at checks here too.
bool checkingSpree(const PlyState& node) {
  const int ply = node.plyIndex;
  if (ply < 6) return false;
  const PlyState* p = &node;
  return (p[-1].flags & FlagInCheck) && (p[-3].flags & FlagInCheck) &&
         (p[-5].flags & FlagInCheck) && p[-6].checksReceived[1 - node.side] > 0;
}

struct QuiesceState {
  PlyState& node;
  int32_t alpha;
  int32_t beta;
  int depth;
  bool cutoff;
};

// Makes m and searches it; updates score, best move and alpha.
void tryMove(QuiesceState& q, Move m) {
  Position& pos = position;
  q.node.move = m;
  prefetchEntries(1 - q.node.side, childIndexKey(q.node, m));
  PlyState* child = makeMove(pos, q.node);
  if (!child) return;
  const int32_t r = -quiesce(*child, -q.beta, -q.alpha, q.depth - 1);
  unmakeMove(pos, q.node);
  if (r <= q.node.score) return;
  q.node.score = r;
  q.node.bestMove = m;
  if (r >= q.beta) q.cutoff = true;
  else if (r > q.alpha) q.alpha = r;
}

}  // namespace

int32_t quiesce(PlyState& node, int32_t alpha, int32_t beta, int depth) {
  Position& pos = position;
  const int ply = node.plyIndex;
  const int us = node.side;
  const bool checked = (node.flags & FlagInCheck) != 0;

  // 1.
  ++sv.nodes;
  node.bestMove = 0;
  node.hashMove = 0;
  node.hashMove2 = 0;
  if (ply >= MaxPly - 1) return alpha;  // no record left for a child

  // 2. Below the horizon one repetition is a draw.
  if (depth < 0 && repetitions(pos, node, 1) >= 1) return repetitionScore(node);

  // 3. Bitbases after a capture or promotion.
  if (ply > 0 && node.pieceTotal <= sv.bitbaseQuiesceLimit && isTactical((&node)[-1].move)) {
    const int32_t v = probeBitbases(pos, node);
    if (v != DatabaseNotCovered) {
      ++sv.bitbaseHits;
      return bitbaseScore(node, v);
    }
  }

  // 4. The primary table slot.
  TableEntry hit;
  if (sv.useTable && probePrimary(node, hit)) {
    const Move tm = entryMove(hit);
    if (checked || isTactical(tm)) node.hashMove = tm;
    if (stampAllowsCut(hit)) {
      const int32_t s = scoreFromTable(hit, ply);
      if (isLowerBound(hit)) {
        if (s > alpha && sv.windowNarrowing) alpha = s;
        if (s >= beta) {
          node.bestMove = tm;
          return s;
        }
      } else if (isUpperBound(hit)) {
        if (s < beta && sv.windowNarrowing) beta = s;
        if (s <= alpha) return s;
      } else {
        return s;
      }
    }
  }
  const int32_t alphaIn = alpha;

  int32_t standPat = 0;
  if (checked) {
    // 5. In check nothing stands pat.
    node.score = ply - MateScore;
  } else {
    // 6. Stand pat, lazily when the window makes the full evaluation moot.
    const int32_t e = materialScore(node);
    const int32_t margin = lazyWidth;
    if (beta == alpha + 1 && ply > 1 && !fewPieces(pos) &&
        (evalMax[us] + e + margin < alpha || evalMin[us] - margin + e > beta)) {
      standPat = e;
    } else {
      int drawFlag = 0;
      const int32_t positional = evaluate(node, e, alpha, beta, drawFlag, 0);
      standPat = drawFlag ? 0 : e + positional;
    }
    // 7.
    node.score = standPat;
    if (standPat + HopelessMargin < alpha) return alpha;
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
  }

  // 8. Hash move, then tactical moves best first.
  QuiesceState q{node, alpha, beta, depth, false};
  clearMoveLists(node);
  node.stage = 0;
  node.pickMove = 0;
  if (node.hashMove && isMoveValid(pos, node.hashMove, node.flags)) tryMove(q, node.hashMove);
  if (!q.cutoff) {
    generateMoves(pos, node, GenTactical, false);
    const int32_t floor = checked || node.evalWarning ? INT32_MIN : QuiesceCaptureFloor;
    for (Move m; !q.cutoff && (m = pickBest(node.tacticalBegin, node.tacticalEnd, floor));) {
      if (!checked && isCapture(m) && !movePromotion(m)) {
        const int32_t gain = SearchValue[moveCaptured(m)] + standPat + DeltaMargin;
        if (gain < q.alpha && !givesDirectCheck(pos, m)) {
          node.score = std::max(node.score, gain);
          continue;
        }
      }
      tryMove(q, m);
    }
  }

  // 9. Quiet checks when the position smells of combinations.
  if (!q.cutoff && !checked && sv.quiescenceChecks && depth >= QuietCheckDepth &&
      ((depth == 0 && node.evalWarning) || checkingSpree(node))) {
    if (!(node.generated & GeneratedQuiet)) generateMoves(pos, node, GenQuietChecks, false);
    for (Move m; !q.cutoff && (m = pickBest(node.quietBegin, node.quietEnd, INT32_MIN));)
      tryMove(q, m);
  }

  // 10. In check the quiet evasions too.
  if (!q.cutoff && checked)
    for (Move m; !q.cutoff && (m = pickBest(node.quietBegin, node.quietEnd, INT32_MIN));)
      tryMove(q, m);

  // 11.
  if (node.bestMove) storeQuiescence(node, depth, alphaIn, q.beta);
  return node.score;
}
