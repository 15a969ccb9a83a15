#include "eval/passed.h"

#include <cassert>
#include <cstdlib>

#include "eval/info.h"
#include "eval/passertables.h"
#include "eval/pawns.h"
#include "eval/root.h"
#include "eval/settings.h"

namespace {

// An enemy piece on the square in front, by kind. A minor blockades well;
// a rook or queen tied to the job is misused.
constexpr int32_t BlockaderValue[8] = {0, 0, 0, -10, 0, -5, 4, 6};
constexpr int32_t OwnRookBehind = 5;
constexpr int32_t OwnRookInFront = -10;
constexpr int32_t EnemyRookBehind = -10;
constexpr int32_t EnemyRookInFront = 10;
constexpr int32_t KingInTheWay = -20;
// A far passer (rank 6, 7) defended by a central bishop, knight, anything.
constexpr int32_t GuardBishop[2] = {21, 70};
constexpr int32_t GuardKnight[2] = {12, 43};
constexpr int32_t GuardAny[2] = {10, 28};
// Own king next to the square in front, by relative rank - 1.
constexpr int32_t Escort[8] = {0, 0, 0, 0, 11, 35, 60, 0};
// A passer the enemy king cannot catch, when the enemy has no piece to stop
// it either.
constexpr int32_t UnstoppableAgainstPawns = 400;
constexpr int32_t UnstoppablePair = 50;  // against a lone minor piece
constexpr int32_t SortedPasserPct = 8;
// By Chebyshev distance or file distance.
constexpr int32_t KeySquareTable[8] = {1, -2, -7, -16, -28, -40, -55, -65};
constexpr int32_t PawnFileTable[8] = {0, 0, -6, -11, -25, -40, -50, -60};
constexpr int32_t PawnFilePawnEnding[8] = {0, 0, -6, -20, -40, -55, -70, -90};
// Pawn endings with unstoppable passers on both sides: the second and
// further ones take back part of their bonus; a won race.
constexpr int32_t SeveralUnstoppable = 200;
constexpr int32_t RaceWon = 300;

inline int forward(int color) { return color == White ? 8 : -8; }
inline int promotionSquare(int color, int sq) {
  return makeSquare(fileIndex(sq), color == White ? 7 : 0);
}

// Rooks and queens on the pawn's file. `support` is +1 for an own rook or
// queen behind the pawn, -1 for an enemy one: the attack table stops at the
// pawn, so such a piece does not show among the attackers of the squares
// in front, yet it backs the pawn's advance or opposes it.
int32_t fileSliders(const Position& pos, int color, int sq, int r, int& support) {
  int32_t v = 0;
  for (int c = White; c <= Black; ++c) {
    const AttackEntry& e = pos.attacks[c][sq];
    if (!e.sliderCount) continue;
    for (int i = 0; i < e.count; ++i) {
      const int a = e.attackers[i];
      const int kind = kindOf(pos.board[a]);
      if ((kind != Rook && kind != Queen) || Squares.file[a] != Squares.file[sq]) continue;
      const bool behind = relativeRank(color, a) < r;
      if (c == color) {
        if (behind) support = 1;
        if (kind == Rook) v += behind ? OwnRookBehind : OwnRookInFront;
      } else {
        if (behind) --support;
        if (kind == Rook) v += behind ? EnemyRookBehind : EnemyRookInFront;
      }
    }
  }
  return v;
}

// True when no square up to the promotion square is held by the enemy: none
// has an own piece, an enemy piece that we do not attack more often than the
// enemy, or is an empty square that the enemy attacks more often than we
// do plus the support from behind.
bool pathIsFree(const Position& pos, int color, int front, int promo, int support) {
  const int them = 1 - color, step = forward(color);
  for (int t = front;; t += step) {
    const int piece = pos.board[t];
    const int ours = attackCount(pos, color, t), theirs = attackCount(pos, them, t);
    if (piece ? colorOf(piece) == color || ours <= theirs : theirs > ours + support) return false;
    if (t == promo) return true;
  }
}

int32_t farPasserGuard(const Position& pos, int color, int sq, int r) {
  const AttackEntry& e = pos.attacks[color][sq];
  bool bishop = false, knight = false;
  for (int i = 0; i < e.count; ++i) {
    const int a = e.attackers[i];
    if (onBoardEdge(a)) continue;
    bishop |= kindOf(pos.board[a]) == Bishop;
    knight |= kindOf(pos.board[a]) == Knight;
  }
  const int i = r - 6;
  if (bishop) return GuardBishop[i];
  if (knight) return GuardKnight[i];
  return e.count ? GuardAny[i] : 0;
}

// Every further passer counts a little less: the i-th largest positive
// value loses 8 i percent.
int32_t sortedPasserDiscount(const int32_t* values, int n) {
  int32_t v[8];
  for (int i = 0; i < n; ++i) {
    int j = i;
    for (; j > 0 && v[j - 1] < values[i]; --j) v[j] = v[j - 1];
    v[j] = values[i];
  }
  int32_t discount = 0;
  for (int i = 1; i < n && v[i] > 0; ++i) discount += SortedPasserPct * i * v[i] / 100;
  return discount;
}

// Moves the pawn needs to promote when nothing stands in its way, the
// double step from the 2nd rank included; 0 when any piece, own or enemy,
// stands on its path: such a pawn is not running, and a piece that has to
// step aside may cost more than the tempo it seems to.
int freeRunMoves(const Position& pos, int color, int sq) {
  const int step = forward(color), promo = promotionSquare(color, sq);
  for (int t = sq + step;; t += step) {
    if (pos.board[t]) return 0;
    if (t == promo) break;
  }
  const int r = relativeRank(color, sq);
  return 8 - r - (r == 2);
}

}  // namespace

int32_t evaluatePassedPawn(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  const int r = relativeRank(color, sq);
  int32_t v = 0;

  if (r >= 4) {
    // The root's middlegame tables, unless captures have made this an ending.
    const bool ending = !(info.stage & StageMiddlegame) || info.endingByCaptures;
    const PassedTables& pt = passedTables;
    const int32_t* T = ending ? pt.passedEg : pt.passedMg;
    const int32_t* F = ending ? pt.freePathEg : pt.freePathMg;
    const int front = sq + forward(color);
    const int blocker = pos.board[front];
    if (blocker && colorOf(blocker) == them) v += BlockaderValue[kindOf(blocker)];

    int support = 0;
    v += fileSliders(pos, color, sq, r, support);

    bool nextFree = false;
    if (!blocker && attackCount(pos, them, front) <= attackCount(pos, color, front) + support) {
      v += (T[r] - T[r - 1]) / 3;
      nextFree = true;
    }
    if (pathIsFree(pos, color, front, promotionSquare(color, sq), support)) {
      v += F[r - 1];
      if (nextFree) v += (F[r] - F[r - 1]) / 3;
    }
  }

  const int enemyKing = kingSquare(pos, them);
  if (std::abs(Squares.file[enemyKing] - Squares.file[sq]) <= 1 &&
      relativeRank(color, enemyKing) >= r)
    v += KingInTheWay;

  if (r >= 6 && info.ply->phase[color] > 1) v += farPasserGuard(pos, color, sq, r);
  return v;
}

int32_t evaluatePasser(const EvalInfo& info, int color, int sq) {
  if (!((info.pawns->passed[color] >> (sq - 1)) & 1)) return 0;
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  PasserScratch& scratch = *info.passers;
  const int them = 1 - color;
  const int r = relativeRank(color, sq);

  int32_t v = evaluatePassedPawn(info, color, sq);
  assert(scratch.count[color] < 8);
  scratch.dynamic[color][scratch.count[color]++] = v;

  if (info.endingMode && r >= 5 && squareDistance(kingSquare(pos, color), sq + forward(color)) <= 1)
    v += Escort[r - 1];

  // The square rule on a free path: the enemy king, with one step more when
  // it is to move, cannot reach the promotion square in time. Against
  // pieces that proves nothing, so there the pawn is only counted, for the
  // pair term against a lone minor.
  const int moves = freeRunMoves(pos, color, sq);
  if (moves && squareDistance(kingSquare(pos, them), promotionSquare(color, sq)) >
                   moves + (ply.side == them)) {
    ++scratch.unstoppable[color];
    scratch.unstoppableSquare[color] = sq;
    if (ply.phase[them] == 0) v += UnstoppableAgainstPawns;
  }
  return v;
}

int32_t evaluatePasserExtras(const EvalInfo& info) {
  const PasserScratch& scratch = *info.passers;
  int32_t v = 0;
  for (int c = White; c <= Black; ++c) {
    if (scratch.count[c] < 2) continue;
    const int32_t d = sortedPasserDiscount(scratch.dynamic[c], scratch.count[c]);
    v += c == White ? -d : d;
  }
  if (!info.endingMode) return v;

  const Position& pos = *info.pos;
  const PawnEntry& pe = *info.pawns;
  const int wk = kingSquare(pos, White), bk = kingSquare(pos, Black);
  // Each king heads for the square in front of the key square from its side.
  if (const int k = pe.keySquare) {
    if (Squares.rank[k] < 8) v += KeySquareTable[squareDistance(wk, k + 8)];
    if (Squares.rank[k] > 1) v -= KeySquareTable[squareDistance(bk, k - 8)];
  }
  if (const int f = pe.averageFile) {
    const int32_t* t = (info.stage & StagePawnEnding) ? PawnFilePawnEnding : PawnFileTable;
    v += t[std::abs(Squares.file[wk] - f)] - t[std::abs(Squares.file[bk] - f)];
  }
  const PlyState& ply = *info.ply;
  if (scratch.unstoppable[White] >= 2 && ply.phase[Black] == 1) v += UnstoppablePair;
  if (scratch.unstoppable[Black] >= 2 && ply.phase[White] == 1) v -= UnstoppablePair;
  return v;
}

int32_t evaluatePawnRace(const EvalInfo& info) {
  const PasserScratch& scratch = *info.passers;
  const int nw = scratch.unstoppable[White], nb = scratch.unstoppable[Black];
  if (!nw || !nb) return 0;
  // Each unstoppable passer has had its full bonus; one is all it takes.
  int32_t v = 0;
  if (nw >= 2) v += SeveralUnstoppable - SeveralUnstoppable * nw;
  if (nb >= 2) v += SeveralUnstoppable * nb - SeveralUnstoppable;
  if (nw == 1 && nb == 1) {
    const Position& pos = *info.pos;
    const int side = info.ply->side;
    // Tempi White is ahead.
    const int lead = freeRunMoves(pos, Black, scratch.unstoppableSquare[Black]) -
                     freeRunMoves(pos, White, scratch.unstoppableSquare[White]);
    if (lead >= 2 || (lead == 1 && side == White)) v += RaceWon;
    if (lead <= -2 || (lead == -1 && side == Black)) v -= RaceWon;
  }
  return v;
}
