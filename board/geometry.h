// Board geometry: every table is computed at compile time and read-only.
#pragma once

#include <bit>
#include <cstdint>

#include "board/types.h"

// ---------------------------------------------------------------- constants

// Ray classes of sliders and step classes of the other pieces.
constexpr int RayQueen = 0, RayRook = 1, RayBishop = 2;
constexpr int RayClassNb = 3;
constexpr int StepKing = 0, StepKnight = 1, StepWhitePawn = 2, StepBlackPawn = 3;
constexpr int StepClassNb = 4;

// attackVector bits by kind.
constexpr int32_t VecKing = 1, VecWhitePawn = 2, VecBlackPawn = 4, VecKnight = 8, VecBishop = 16,
                  VecRook = 32, VecQueen = 64;
constexpr int32_t KindMask[PieceNb] = {0, VecKing, VecWhitePawn, VecKnight, 0, VecBishop,
                                       VecRook, VecQueen, 0, VecKing, VecBlackPawn, VecKnight,
                                       0, VecBishop, VecRook, VecQueen};

constexpr int AttackVectorOffset = 119;

// ------------------------------------------------------------------ records

struct Geometry {
  // Ray walks: t = rayNext[r][s][s]; while t: visit t; t = empty(t) ?
  // rayNext[r][s][t] : raySkip[r][s][t].
  uint8_t rayNext[RayClassNb][SquareNb][SquareNb];
  uint8_t raySkip[RayClassNb][SquareNb][SquareNb];
  // Zero-terminated target lists of king, knight and the pawns' captures.
  uint8_t stepTargets[StepClassNb][SquareNb][9];
  // beyond[b][a]: squares past b on the ray from a through b, nearest first.
  uint8_t beyond[SquareNb][SquareNb][8];
  // behind[0][s] = s + 8, behind[1][s] = s - 8, 0 off the board.
  uint8_t behind[ColorNb][SquareNb];
  // Square step from a towards b on a common queen line, else 0.
  int8_t lineInfo[SquareNb][SquareNb];
  // Kinds that attack along a 0x88 difference (target - attacker + 119).
  int32_t attackVector[2 * AttackVectorOffset + 1];
  uint8_t square88[SquareNb];
  uint8_t fileSquares[8][9];
  // Direction index of a square step (lineInfo's values), offset by 9.
  uint8_t directionOfStep[19];
  // The squares past s in direction d (NW N NE E SE S SW W: bishop lines
  // even, rook lines odd), as a set: bit t - 1 for square t.
  uint64_t rayBits[8][SquareNb];
};

// ------------------------------------------------------------------ globals

extern const Geometry geo;  // geometry.cpp

// -------------------------------------------------------------- accessors

// A slider's lines in rayBits: for (d = firstDirectionOf(kind); d < 8; d +=
// directionStrideOf(kind)), in the order of the ray tables. Bishop lines are
// the even directions, rook lines the odd ones.
constexpr int firstDirectionOf(int kind) { return kind == Rook ? 1 : 0; }
constexpr int directionStrideOf(int kind) { return kind == Queen ? 1 : 2; }

// The squares a slider on s reaches in direction d over the occupancy occ,
// the first occupied one included. Directions 0..3 run towards higher
// squares, 4..7 towards lower ones; the sentinel added to the blockers is the
// last square of the board in that order, whose ray is empty, so an open line
// comes out whole.
[[gnu::always_inline]] inline uint64_t rayReach(int d, int s, uint64_t occ) {
  const uint64_t ray = geo.rayBits[d][s];
  const uint64_t hit = ray & occ;
  const int first = d < 4 ? std::countr_zero(hit | 1ull << 63) : 63 - std::countl_zero(hit | 1);
  return ray ^ geo.rayBits[d][first + 1];
}

// Every square a bishop, rook or queen (Kind) on s reaches over occ. The
// lines are unrolled: each bit scan then knows its direction.
template <int Kind>
[[gnu::always_inline]] inline uint64_t sliderReachOf(int s, uint64_t occ) {
  uint64_t reach = 0;
#pragma GCC unroll 8
  for (int d = firstDirectionOf(Kind); d < 8; d += directionStrideOf(Kind)) reach |= rayReach(d, s, occ);
  return reach;
}
[[gnu::always_inline]] inline uint64_t sliderReach(int kind, int s, uint64_t occ) {
  return kind == Bishop ? sliderReachOf<Bishop>(s, occ)
         : kind == Rook ? sliderReachOf<Rook>(s, occ)
                        : sliderReachOf<Queen>(s, occ);
}

constexpr int rayClassOf(int piece) {
  return kindOf(piece) == Queen ? RayQueen : kindOf(piece) == Rook ? RayRook : RayBishop;
}
constexpr int stepClassOf(int piece) {
  return kindOf(piece) == King     ? StepKing
         : kindOf(piece) == Knight ? StepKnight
         : piece == WPawn          ? StepWhitePawn
                                   : StepBlackPawn;
}

inline int32_t attackVectorAt(int target, int attacker) {
  return geo.attackVector[geo.square88[target] - geo.square88[attacker] + AttackVectorOffset];
}

// The square behind t as seen by a pawn of colour c moving to t (the
// en-passant target of its double step, or the victim of an en-passant capture).
inline int squareBehind(int color, int t) { return geo.behind[1 - color][t]; }
