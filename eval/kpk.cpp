// King and pawn against king, solved backwards from the positions where the
// pawn promotes. Every position is seen with the pawn's side as White, the
// pawn moving up the board on files a..d. Per side to move, pawn square and
// strong king, the table keeps the weak king squares from which the pawn's
// side wins, as a bitboard (bit sq - 1).
#include "eval/kpk.h"

#include <bit>
#include <cassert>

#include "board/types.h"
#include "eval/bitboards.h"

namespace {

constexpr int PawnSquaresNb = 24;  // ranks 2..7, files a..d
constexpr int StrongToMove = 0, WeakToMove = 1;

uint64_t kpkWins[2][PawnSquaresNb][64];  // [to move][pawn][strong king - 1]
bool kpkSolved = false;

constexpr int pawnIndex(int p) { return (rankIndex(p) - 1) * 4 + fileIndex(p); }

constexpr uint64_t kingStepsFrom(int sq) { return kingSteps(squareBit(sq)); }

// Whether a queen (or rook) on q attacks sq, with the strong king as the only blocker.
constexpr bool sliderAttacks(int q, int sq, int blocker, bool diagonals) {
  const int df = fileIndex(sq) - fileIndex(q), dr = rankIndex(sq) - rankIndex(q);
  if (df == 0 && dr == 0) return false;
  if (!(df == 0 || dr == 0 || (diagonals && (df == dr || df == -dr)))) return false;
  const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int f = fileIndex(q) + sf, r = rankIndex(q) + sr; f != fileIndex(sq) || r != rankIndex(sq);
       f += sf, r += sr)
    if (makeSquare(f, r) == blocker) return false;
  return true;
}

// Weak side to move after promotion on q. King and queen or rook against
// king wins everywhere but where the new piece is taken at once or the
// weak king has no move and is not in check.
bool promotionWins(int q, int sk, int wk, bool queen) {
  if (squareDistance(wk, q) <= 1 && squareDistance(sk, q) > 1) return false;
  for (uint64_t steps = kingStepsFrom(wk); steps; steps &= steps - 1) {
    const int to = std::countr_zero(steps) + 1;
    if (to != q && squareDistance(to, sk) > 1 && !sliderAttacks(q, to, sk, queen)) return true;
  }
  return sliderAttacks(q, wk, sk, queen);
}

// One pawn square, once the squares the pawn can move to are solved: the
// pawn's moves give fixed wins, then the kings' moves are followed until
// no new win turns up.
void solvePawnSquare(int p) {
  uint64_t* strong = kpkWins[StrongToMove][pawnIndex(p)];
  uint64_t* weak = kpkWins[WeakToMove][pawnIndex(p)];
  const uint64_t pawnBit = squareBit(p), hits = pawnAttacksOf(White, pawnBit);
  const int up = p + 8;

  uint64_t push[64] = {}, legalStrong[64] = {}, legalWeak[64] = {};
  for (int sk = 1; sk < SquareNb; ++sk) {
    const int i = sk - 1;
    if (sk == p) continue;
    legalWeak[i] = ~(pawnBit | squareBit(sk) | kingStepsFrom(sk));
    legalStrong[i] = legalWeak[i] & ~hits;  // the side not to move is never in check
    if (sk == up) continue;
    if (rankIndex(p) == 6) {
      // A rook wins where the queen would stalemate.
      for (int wk = 1; wk < SquareNb; ++wk)
        if (wk != up && (legalStrong[i] & squareBit(wk)) &&
            (promotionWins(up, sk, wk, true) || promotionWins(up, sk, wk, false)))
          push[i] |= squareBit(wk);
    } else {
      // Entries of the square ahead hold no weak king on the pawn's square.
      push[i] = kpkWins[WeakToMove][pawnIndex(up)][i];
      if (rankIndex(p) == 1) push[i] |= kpkWins[WeakToMove][pawnIndex(up + 8)][i] & ~squareBit(up);
    }
  }

  for (bool changed = true; changed;) {
    changed = false;
    for (int sk = 1; sk < SquareNb; ++sk) {
      const int i = sk - 1;
      if (sk == p) continue;
      uint64_t won = push[i];
      for (uint64_t steps = kingStepsFrom(sk) & ~pawnBit; steps; steps &= steps - 1)
        won |= weak[std::countr_zero(steps)];
      won &= legalStrong[i];
      // The weak king is lost when every step it may take lands in a win,
      // and it has a step or stands in check: no step and no check is
      // stalemate. Taking the undefended pawn is a step outside the wins.
      const uint64_t barred = kingStepsFrom(sk) | hits;
      const uint64_t escapes = ~(barred | won);
      const uint64_t lost = legalWeak[i] & ~kingSteps(escapes) & (kingSteps(~barred) | hits);
      if (won != strong[i] || lost != weak[i]) {
        strong[i] = won, weak[i] = lost;
        changed = true;
      }
    }
  }
}

}  // namespace

void initKpk() {
  if (kpkSolved) return;
  for (int rank = 6; rank >= 1; --rank)
    for (int file = 0; file < 4; ++file) solvePawnSquare(makeSquare(file, rank));
  kpkSolved = true;
}

int32_t kpkValue(int side, int pawnColor, int strongKing, int weakKing, int pawnSq) {
  assert(kpkSolved);
  if (!isSquare(strongKing) || !isSquare(weakKing) || !isSquare(pawnSq)) return 0;
  const int flipRank = pawnColor == White ? 0 : 7;
  const int flipFile = fileIndex(pawnSq) > 3 ? 7 : 0;
  auto normal = [&](int sq) {
    return makeSquare(fileIndex(sq) ^ flipFile, rankIndex(sq) ^ flipRank);
  };
  const int sk = normal(strongKing), wk = normal(weakKing), p = normal(pawnSq);
  if (rankIndex(p) == 0 || rankIndex(p) == 7) return 0;
  // Illegal placements (kings on one square, side by side, on the pawn)
  // have no bit set.
  const uint64_t won = kpkWins[side == pawnColor ? StrongToMove : WeakToMove][pawnIndex(p)][sk - 1];
  return (won & squareBit(wk)) ? KpkWin : 0;
}
