#include "search/ordering.h"

#include <climits>

#include "board/geometry.h"
#include "board/movegen.h"
#include "search/searchvars.h"

namespace {

int32_t smallestAttacker(const Position& pos, const AttackEntry& e) {
  int32_t best = SearchValue[WKing];
  for (int i = 0; i < e.count; ++i)
    if (SearchValue[pos.board[e.attackers[i]]] < best) best = SearchValue[pos.board[e.attackers[i]]];
  return best;
}

// A slider of the mover's colour standing behind f on the line f -> t.
bool hasXraySupporter(const Position& pos, int color, int f, int t) {
  const int dir = geo.lineInfo[f][t];
  if (!dir) return false;
  const AttackEntry& e = pos.attacks[color][f];
  for (int i = 0; i < e.count; ++i) {
    const int a = e.attackers[i];
    if (isSlider(pos.board[a]) && geo.lineInfo[a][f] == dir) return true;
  }
  return false;
}

}  // namespace

int32_t scoreCapture(const Position& pos, Move m) {
  const int p = movingPiece(m), f = moveFrom(m), x = moveCaptured(m), q = movePromotion(m);
  const int own = colorOf(p), opp = 1 - own;
  const int t = (m & MoveEnPassant) ? geo.behind[opp][moveTo(m)] : moveTo(m);
  const AttackEntry& defenders = pos.attacks[opp][t];
  const AttackEntry& supporters = pos.attacks[own][t];
  const int32_t vx = SearchValue[x], vp = SearchValue[p];

  if (q) {
    if (!defenders.count) return SearchValue[q] - vp + vx;
    const int k = supporters.count + hasXraySupporter(pos, own, f, moveTo(m));
    if (k == 0) return -vp - 1;
    if (k >= 2) return (vx - vp) / 16;
    return vx > 0 ? vx - vp : -(vp / 16);
  }
  if (!defenders.count) return vx;
  if (supporters.count >= 2) {
    const int32_t d = smallestAttacker(pos, defenders);
    if (defenders.count == 1) return d >= vp ? vx : d - vp + vx;
    return vp > d + vx ? d - vp + vx : (vx - vp) / 16;
  }
  if (vx < vp && kindOf(p) != Knight && hasXraySupporter(pos, own, f, moveTo(m))) {
    const int32_t w = smallestAttacker(pos, defenders);
    return vp > w + vx ? w - vp + vx : (vx - vp) / 16;
  }
  return vx - vp;
}

Move pickBest(MoveEntry* begin, MoveEntry*& end, int32_t floor) {
  MoveEntry* const sentinel = end - 1;
  MoveEntry* best = nullptr;
  int32_t bestScore = floor;
  for (MoveEntry* e = begin; e < sentinel; ++e)
    if (e->score > bestScore) best = e, bestScore = e->score;
  if (!best) return 0;
  const Move m = best->move;
  *best = sentinel[-1];
  sentinel[-1].score = ScoreSentinel;
  --end;
  return m;
}

Move pickNext(Position& pos, PlyState& node) {
  for (;;) {
    switch (node.stage) {
      case StageHash:
        node.stage = StageHash2;
        if (node.hashMove && isMoveValid(pos, node.hashMove, node.flags)) return node.hashMove;
        break;
      case StageHash2:
        node.stage = StageGoodTactical;
        if (node.hashMove2 && node.hashMove2 != node.hashMove &&
            isMoveValid(pos, node.hashMove2, node.flags)) {
          node.pickMove = node.hashMove2;
          return node.hashMove2;
        }
        break;
      case StageGoodTactical:
        if (!(node.generated & GeneratedTactical)) generateMoves(pos, node, GenTactical, true);
        if (Move m = pickBest(node.tacticalBegin, node.tacticalEnd, GoodCaptureFloor)) return m;
        node.stage = StageKillers;
        break;
      case StageKillers:
        if (!(node.generated & GeneratedQuiet)) generateMoves(pos, node, GenQuiet, true);
        if (Move m = pickBest(node.quietBegin, node.quietEnd, KillerFloor)) return m;
        node.stage = StageBadTactical;
        break;
      case StageBadTactical:
        if (Move m = pickBest(node.tacticalBegin, node.tacticalEnd, INT32_MIN)) return m;
        node.stage = StageQuiet;
        break;
      case StageQuiet:
        if (Move m = pickBest(node.quietBegin, node.quietEnd, INT32_MIN)) return m;
        node.stage = StageDone;
        break;
      default:
        return 0;
    }
  }
}

void resetPicker(PlyState& node) {
  clearMoveLists(node);
  node.stage = StageHash;
  node.movesGenerated = 0;
  node.pickMove = 0;
  node.movesTried = 0;
}

void updateKillers(Position& pos, const PlyState& node, Move m) {
  Move* k = pos.killers[node.plyIndex];  // killer 1, killer 2, count 1, count 2
  if (m == k[0]) {
    ++k[2];
  } else if (m == k[1]) {
    ++k[3];
  } else if (k[2] < k[3]) {
    k[0] = m, k[2] = 1;
  } else {
    k[1] = m, k[3] = 1;
  }
}

void addHistory(Position& pos, int side, Move m, int32_t amount) {
  pos.history[side][moveIndex(m)] += amount;
}
