/*
 * Scores a capture or promotion from the attack tables alone: the victim's value when the target
 * is undefended, else a gain or loss guessed from attacker counts, the cheapest defender and any
 * slider lined up behind the mover.
 */
#include "board/capturescore.h"

#include "board/geometry.h"

namespace {

// An empty list yields the king's value, 10000.
int32_t smallestAttacker(const Position& pos, const AttackEntry& e) {
  int32_t best = SearchValue[WKing];
  for (int i = 0; i < e.count; ++i)
    if (SearchValue[pos.board[e.attackers[i]]] < best) best = SearchValue[pos.board[e.attackers[i]]];
  return best;
}

// A slider of the mover's colour standing behind f on the line f -> t.
bool hasXraySupporter(const Position& pos, int color, int f, int t) {
  // A slider that attacks f with this same step stands behind the mover and reaches t once the
  // mover leaves f.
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
  // For en passant the victim, and so its defenders, stand behind the target square.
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
    // With two supporters, a queen taking a knight guarded once by a pawn scores 100 - 1055 + 325
    // = -630.
    if (defenders.count == 1) return d >= vp ? vx : d - vp + vx;
    return vp > d + vx ? d - vp + vx : (vx - vp) / 16;
  }
  if (vx < vp && kindOf(p) != Knight && hasXraySupporter(pos, own, f, moveTo(m))) {
    const int32_t w = smallestAttacker(pos, defenders);
    return vp > w + vx ? w - vp + vx : (vx - vp) / 16;
  }
  return vx - vp;
}
