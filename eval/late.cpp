// The terms the lazy exit may skip: centre control, the knights' square
// control and the bishops' mobility, all in White's view.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/zobrist.h"
#include "eval/pawns.h"
#include "eval/terms.h"

namespace {

constexpr int32_t KnightSquareUnderPawn = -3;
constexpr int32_t KnightSquareOther = 1;
constexpr int32_t KnightNoForwardSquare = -5;

// 0 in the corners, 1 on the edge, 2 and 3 on the inner rings, 4 in the centre.
constexpr int8_t knightSquareValue(int sq) {
  const int f = fileIndex(sq), r = rankIndex(sq);
  const int ring = std::min(std::min(f, 7 - f), std::min(r, 7 - r));  // 0 edge .. 3 centre
  const bool corner = (f == 0 || f == 7) && (r == 0 || r == 7);
  return int8_t(corner ? 0 : ring + 1);
}

// White's table, rank 8 first; Black reads it mirrored by rank.
// clang-format off
constexpr int8_t BishopSquareTable[64] = {
  1, 1, 1, 1, 1, 1, 1, 1,
  1, 2, 2, 2, 2, 2, 2, 1,
  1, 2, 3, 3, 3, 3, 2, 1,
  1, 2, 3, 4, 4, 3, 2, 1,
  1, 2, 3, 4, 4, 3, 2, 1,
  1, 1, 3, 2, 2, 3, 1, 1,
  0, 1, 1, 1, 1, 1, 1, 0,
  0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on
// By the number of safe squares reached, 0..15.
constexpr int32_t BishopReach[16] = {-20, -13, -5, 2, 4, 6, 8, 10, 12, 14, 16, 17, 17, 18, 18, 19};
constexpr int BishopReachMax = 15;
constexpr int8_t DiagonalSteps[4] = {7, -7, 9, -9};

int bishopSquareValue(int color, int sq) {
  const int r = color == White ? rankIndex(sq) : 7 - rankIndex(sq);
  return BishopSquareTable[(7 - r) * 8 + fileIndex(sq)];
}


int stepFrom(int sq, int step) {
  const int to = sq + step;
  if (!isSquare(to) || std::abs(fileIndex(to) - fileIndex(sq)) > 1) return 0;
  return to;
}

struct BishopCacheEntry {
  uint32_t word0;  // index key's upper 24 bits, the value in the low byte
  uint32_t word1;  // second key of the bishop on its square XOR the second pawn key
};
constexpr int BishopCacheSize = 1 << 13;
constexpr uint32_t BishopCacheMask = BishopCacheSize - 1;
BishopCacheEntry bishopCache[BishopCacheSize];

// The bishop's mobility depends on its square and the pawns only: pieces
// are looked through.
int32_t bishopMobility(const Position& pos, uint64_t enemyPawnAttacks, int color, int sq) {
  const int ownPawn = makePiece(color, Pawn), enemyPawn = makePiece(1 - color, Pawn);
  int safe = 0;
  int32_t sum = 0;
  for (int step : DiagonalSteps) {
    for (int t = stepFrom(sq, step); t; t = stepFrom(t, step)) {
      const int p = pos.board[t];
      if (p == ownPawn) break;
      const bool attacked = (enemyPawnAttacks & squareBit(t)) != 0;
      if (attacked) {
        ++sum;
      } else {
        ++safe;
        sum += bishopSquareValue(color, t);
      }
      if (p == enemyPawn) break;
    }
  }
  const int32_t reach = BishopReach[safe < BishopReachMax ? safe : BishopReachMax];
  return reach > 0 ? (reach + sum) / 2 : reach;
}

int32_t cachedBishopMobility(const EvalInfo& info, int color, int sq) {
  const PlyState& ply = *info.ply;
  const int code = makePiece(color, Bishop);
  const uint32_t indexKey = zobristKey(0, code, sq) ^ ply.pawnKey[0];
  const uint32_t checkKey = zobristKey(1, code, sq) ^ ply.pawnKey[1];
  BishopCacheEntry& e = bishopCache[indexKey & BishopCacheMask];
  if ((e.word0 ^ indexKey) < 0x100u && e.word1 == checkKey) return int8_t(e.word0 & 0xFF);
  const int32_t v = bishopMobility(*info.pos, info.pawns->pawnAttacks[1 - color], color, sq);
  e.word0 = (indexKey & ~0xFFu) | uint8_t(int8_t(v));
  e.word1 = checkKey;
  return v;
}

// One side's knights: the squares they reach and who holds them.
int32_t knightControl(const EvalInfo& info, int color) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  const uint64_t enemyPawnAttacks = info.pawns->pawnAttacks[them];
  const int ownPawn = makePiece(color, Pawn);
  int32_t v = 0;
  for (const uint8_t* s = pos.typeList[makePiece(color, Knight)].slots; *s != SlotNone; ++s) {
    const int sq = pos.listSquares[*s];
    if (sq == SlotRemoved) continue;
    int controlled = 0, forwardControlled = 0;
    for (const uint8_t* t = geo.stepTargets[StepKnight][sq]; *t; ++t) {
      const int p = pos.board[*t];
      if (enemyPawnAttacks & squareBit(*t)) {
        v += KnightSquareUnderPawn;
      } else if (!p || colorOf(p) == them) {
        if (attackCount(pos, color, *t) > attackCount(pos, them, *t)) {
          v += knightSquareValue(*t);
          ++controlled;
          if (relativeRank(color, *t) > 1) ++forwardControlled;
        } else {
          v += KnightSquareOther;
        }
      } else if (p != ownPawn) {
        v += KnightSquareOther;
      }
    }
    if (!forwardControlled) v += controlled ? KnightNoForwardSquare : pieceWeights.trappedKnight;
  }
  return v;
}

}  // namespace

void clearBishopCache() { std::memset(bishopCache, 0, sizeof bishopCache); }

int32_t evaluateCentreControl(const EvalInfo& info) {
  const Position& pos = *info.pos;
  auto w = [&](const char* s) { return attackCount(pos, White, makeSquare(s[0] - 'a', s[1] - '1')); };
  auto b = [&](const char* s) { return attackCount(pos, Black, makeSquare(s[0] - 'a', s[1] - '1')); };
  int32_t v = 3 * (w("d5") + w("e5") - b("d4") - b("e4"));
  v += 2 * (w("d4") + w("e4") + w("d6") + w("e6") - b("d5") - b("e5") - b("d3") - b("e3"));
  v += w("d3") + w("e3") + w("c7") + w("d7") + w("e7") + w("f7");
  v -= b("d6") + b("e6") + b("c2") + b("d2") + b("e2") + b("f2");
  for (const char* s : {"c3", "c4", "c5", "c6", "f3", "f4", "f5", "f6"}) v += w(s) - b(s);
  return 2 * v;
}

int32_t evaluateKnightControl(const EvalInfo& info) {
  return knightControl(info, White) - knightControl(info, Black);
}

int32_t evaluateBishopMobility(const EvalInfo& info) {
  const Position& pos = *info.pos;
  int32_t v = 0;
  for (int c = White; c <= Black; ++c)
    for (const uint8_t* s = pos.typeList[makePiece(c, Bishop)].slots; *s != SlotNone; ++s) {
      const int sq = pos.listSquares[*s];
      if (sq == SlotRemoved) continue;
      const int32_t m = cachedBishopMobility(info, c, sq);
      v += c == White ? m : -m;
    }
  return v;
}
