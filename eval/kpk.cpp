// King and pawn against king by rule. With the strong side to move, the
// rules below claim a win only where it is certain: promotion, the pawn
// outside the weak king's reach, the strong king first to a key square.
// Two strong moves, each answered by every weak reply, are looked at beyond
// them. With the weak side to move, the position is lost when every king
// move leaves a strong-to-move win. Whatever the rules miss counts as a
// draw, so the answer errs that way only.
#include "board/types.h"
#include "eval/kpk.h"

namespace {

// Every square below is seen with the pawn's side as White, the pawn moving
// up the board and standing on files a..d.

constexpr bool pawnAttacks(int pawn, int sq) {
  const int df = fileIndex(sq) - fileIndex(pawn);
  return rankIndex(sq) == rankIndex(pawn) + 1 && (df == 1 || df == -1);
}

constexpr bool onBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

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

// Weak side to move after promotion on q: the new piece wins unless it can
// be taken at once or the weak king has no move and is not in check.
constexpr bool promotionWins(int q, int sk, int wk, bool queen) {
  if (squareDistance(wk, q) <= 1 && squareDistance(sk, q) > 1) return false;
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      const int f = fileIndex(wk) + df, r = rankIndex(wk) + dr;
      if ((df == 0 && dr == 0) || !onBoard(f, r)) continue;
      const int to = makeSquare(f, r);
      if (to != q && squareDistance(to, sk) > 1 && !sliderAttacks(q, to, sk, queen)) return true;
    }
  return sliderAttacks(q, wk, sk, queen);
}

// Squares from which the strong king wins wherever the weak king stands, as
// long as the pawn is not taken at once.
constexpr bool isKeySquare(int k, int p) {
  const int f = fileIndex(p), r = rankIndex(p), kf = fileIndex(k), kr = rankIndex(k);
  if (f == 0) return kf == 1 && kr >= 6 && kr - r <= 2;
  if (kf < f - 1 || kf > f + 1) return false;
  if (r <= 3) return kr == r + 2;
  if (r <= 5) return kr == r + 1 || kr == r + 2;
  return kf != f && kr >= 6;
}

// King steps from a to b when the square `block` may not be crossed: one
// more than the distance when every shortest way leads through it.
constexpr int stepsAround(int a, int b, int block) {
  const int d = squareDistance(a, b), i = squareDistance(a, block);
  if (i + squareDistance(block, b) != d || i == 0 || i == d) return d;
  // Squares i steps from a and d - i from b form a box; a box of one
  // square is the blocked one.
  auto span = [&](int ca, int cb) {
    const int lo = ca - i > cb - (d - i) ? ca - i : cb - (d - i);
    const int hi = ca + i < cb + (d - i) ? ca + i : cb + (d - i);
    return (hi < 7 ? hi : 7) - (lo > 0 ? lo : 0);
  };
  return span(fileIndex(a), fileIndex(b)) == 0 && span(rankIndex(a), rankIndex(b)) == 0 ? d + 1 : d;
}

// A key square next to x that a strong king on x can step to with the weak
// king on w (0: anywhere far) unable to take the pawn.
bool freeKeySquare(int x, int p, int w) {
  for (int kf = fileIndex(x) - 1; kf <= fileIndex(x) + 1; ++kf)
    for (int kr = rankIndex(x) - 1; kr <= rankIndex(x) + 1; ++kr) {
      if (!onBoard(kf, kr)) continue;
      const int k = makeSquare(kf, kr);
      if (k == x || k == p || !isKeySquare(k, p)) continue;
      if (!w ||
          (squareDistance(w, k) > 1 && (squareDistance(w, p) > 1 || squareDistance(k, p) <= 1)))
        return true;
    }
  return false;
}

// Static verdict with the strong side to move: true only when the win is sure.
// The last rule costs more than the rest together; `thorough` turns it on.
bool staticWin(int sk, int wk, int p, bool thorough) {
  const int f = fileIndex(p), r = rankIndex(p);
  const int q = makeSquare(f, 7);

  // Promotion now.
  if (r == 6 && sk != q && wk != q)
    return promotionWins(q, sk, wk, true) || promotionWins(q, sk, wk, false);

  // The pawn runs: nothing in its way and the weak king outside its square.
  const int steps = 7 - r - (r == 1);
  if (!(fileIndex(sk) == f && rankIndex(sk) > r) && squareDistance(wk, q) > steps) return true;

  // The strong king walks to a key square of the pawn's square now or of
  // one further up, then the pawn walks up to it; the weak king is too far
  // to come near the king's goal or to catch the pawn on its way.
  const int wp = squareDistance(wk, p);
  for (int to = r; to <= 6; ++to) {
    const int pt = makeSquare(f, to);
    const int pawnMoves = to - r - (r == 1 && to >= 3);
    const int wpt = squareDistance(wk, pt);
    for (int kf = f - 1; kf <= f + 1; ++kf)
      for (int kr = to + 1; kr <= 7; ++kr) {
        if (!onBoard(kf, kr)) continue;
        const int k = makeSquare(kf, kr);
        if (!isKeySquare(k, pt)) continue;
        const int d = stepsAround(sk, k, p), total = d + pawnMoves;
        // Pb6 with the king on c7 or c8: a weak king on a8 is stalemated.
        if (f == 1 && to == 5 && kf == 2 && squareDistance(wk, makeSquare(0, 7)) < total) continue;
        if (squareDistance(wk, k) <= d) continue;
        if (pawnMoves == 0) {
          if (d == 0 ? wp > 1 || squareDistance(sk, p) <= 1
                     : wp >= d + 1 || (wp >= d && squareDistance(k, p) <= 1))
            return true;
        } else if (wp >= d + 1 && wpt >= total + 1) {
          return true;
        }
      }
  }

  if (!thorough) return false;

  // The pawn walks up to pt first, then the strong king walks to a square x
  // next to key squares of pt, and wherever the weak king has got to
  // meanwhile, one of them is free to step on with the pawn safe.
  for (int to = r; to <= 6; ++to) {
    const int pt = makeSquare(f, to);
    if (to > r && (pt == sk || pt == wk)) break;
    if (f == 1 && to == 5) continue;  // b6: the c-file squares stalemate a king on a8
    const int pawnMoves = to - r - (r == 1 && to >= 3);
    for (int xf = f - 2; xf <= f + 2; ++xf)
      for (int xr = to; xr <= 7; ++xr) {
        if (!onBoard(xf, xr)) continue;
        const int x = makeSquare(xf, xr);
        if (x == pt) continue;
        const int moves = stepsAround(sk, x, pt) + pawnMoves;
        if (squareDistance(wk, x) <= moves || squareDistance(wk, pt) <= moves) continue;
        if (!freeKeySquare(x, pt, 0)) continue;
        bool holds = true;
        const int loF = xf - 2 < f - 1 ? xf - 2 : f - 1, hiF = xf + 2 > f + 1 ? xf + 2 : f + 1;
        const int loR = xr - 2 < to - 1 ? xr - 2 : to - 1, hiR = xr + 2;
        for (int wf = loF; wf <= hiF && holds; ++wf)
          for (int wr = loR; wr <= hiR && holds; ++wr) {
            if (!onBoard(wf, wr)) continue;
            const int w = makeSquare(wf, wr);
            if (squareDistance(wk, w) > moves || squareDistance(w, x) <= 1 || pawnAttacks(pt, w) ||
                w == pt)
              continue;
            holds = freeKeySquare(x, pt, w);
          }
        if (holds) return true;
      }
  }
  return false;
}

bool weakLoses(int sk, int wk, int p, int depth);

// King steps from sq to the nearest key square of the pawn on p.
int keyDistance(int sq, int p) {
  const int f = fileIndex(p);
  int best = 8;
  for (int kf = f - 1; kf <= f + 1; ++kf)
    for (int kr = rankIndex(p) + 1; kr <= 7; ++kr) {
      if (!onBoard(kf, kr)) continue;
      const int k = makeSquare(kf, kr);
      if (isKeySquare(k, p) && squareDistance(sq, k) < best) best = squareDistance(sq, k);
    }
  return best;
}

// Strong moves looked at beyond the rules, and how many of them, counted
// from the root, get the costly last rule at their leaves. Deeper finds
// more wins but the cost grows about fourfold a move.
constexpr int Lookahead = 2;
constexpr int ThoroughFrom = 2;

// Strong side to move: the rules, then `depth` more strong moves, each
// answered by every weak king move. Only the pawn's moves and king moves
// that keep to the key squares or the pawn are tried: the others found no
// win the solver knows of.
bool strongWins(int sk, int wk, int p, int depth) {
  if (staticWin(sk, wk, p, depth >= ThoroughFrom)) return true;
  if (depth == 0) return false;
  const int up = p + 8;
  if (up != sk && up != wk && rankIndex(p) < 6) {
    if (weakLoses(sk, wk, up, depth - 1)) return true;
    if (rankIndex(p) == 1 && up + 8 != sk && up + 8 != wk && weakLoses(sk, wk, up + 8, depth - 1))
      return true;
  }
  const int keyNow = keyDistance(sk, p);
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      const int f = fileIndex(sk) + df, r = rankIndex(sk) + dr;
      if ((df == 0 && dr == 0) || !onBoard(f, r)) continue;
      const int to = makeSquare(f, r);
      if (to == p || squareDistance(to, wk) <= 1) continue;
      if (keyDistance(to, p) > keyNow && squareDistance(to, p) > 1) continue;
      if (weakLoses(to, wk, p, depth - 1)) return true;
    }
  return false;
}

// Weak side to move: lost only when every king move leaves a strong-to-move
// win. Moves towards the square in front of the pawn come first, as they
// most often hold, and a draw is then seen after one try.
bool weakLoses(int sk, int wk, int p, int depth) {
  int moves[8], near[8], n = 0;
  const int front = p + 8;
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      const int f = fileIndex(wk) + df, r = rankIndex(wk) + dr;
      if ((df == 0 && dr == 0) || !onBoard(f, r)) continue;
      const int to = makeSquare(f, r);
      if (squareDistance(to, sk) <= 1 || pawnAttacks(p, to)) continue;
      if (to == p) return false;  // the undefended pawn is taken
      const int d = squareDistance(to, front);
      int j = n++;
      for (; j > 0 && near[j - 1] > d; --j) moves[j] = moves[j - 1], near[j] = near[j - 1];
      moves[j] = to, near[j] = d;
    }
  for (int i = 0; i < n; ++i)
    if (!strongWins(sk, moves[i], p, depth)) return false;
  return n > 0 || pawnAttacks(p, wk);  // no move and no check: stalemate
}

}  // namespace

int32_t kpkValue(int side, int pawnColor, int strongKing, int weakKing, int pawnSq) {
  if (!isSquare(strongKing) || !isSquare(weakKing) || !isSquare(pawnSq)) return 0;
  // Seen from the pawn's side moving up, on files a..d.
  const int flipRank = pawnColor == White ? 0 : 7;
  const int flipFile = fileIndex(pawnSq) > 3 ? 7 : 0;
  auto normal = [&](int sq) {
    return makeSquare(fileIndex(sq) ^ flipFile, rankIndex(sq) ^ flipRank);
  };
  const int sk = normal(strongKing), wk = normal(weakKing), p = normal(pawnSq);
  const int r = rankIndex(p);
  if (r == 0 || r == 7 || sk == p || wk == p || squareDistance(sk, wk) <= 1) return 0;
  const bool won =
      side == pawnColor ? strongWins(sk, wk, p, Lookahead) : weakLoses(sk, wk, p, Lookahead);
  return won ? KpkWin : 0;
}
