// The constant base tables of piece placement. Each is written the way a
// board is read, rank 8 first, files a to h, from White's side; black reads
// the same table mirrored by rank (tableValue with the colour).
#pragma once

#include <array>
#include <cstdint>

#include "board/types.h"

// ---------------------------------------------------------------- constants

using BoardTable = std::array<int16_t, 64>;

// clang-format off
constexpr BoardTable kingOpeningTable = {
  -70, -70, -70, -70, -70, -70, -70, -70,
  -60, -60, -60, -60, -60, -60, -60, -60,
  -50, -50, -50, -50, -50, -50, -50, -50,
  -36, -36, -36, -36, -36, -36, -36, -36,
  -36, -36, -36, -36, -36, -36, -36, -36,
  -32, -32, -32, -32, -32, -32, -32, -32,
  -13, -13, -13, -18, -18, -13, -13, -13,
   -6,  -1,  -2, -11, -11,  -6,   2,  -5,
};

// Against a side without queen and with at most five other pieces.
constexpr BoardTable kingActiveTable = {
    0,   0,   0,   0,   0,   0,   0,   0,
    2,   2,   2,   2,   2,   2,   2,   2,
    2,   5,   5,   5,   5,   5,   5,   2,
    2,   5,   5,   5,   5,   5,   5,   2,
    2,   5,   7,   7,   7,   7,   5,   2,
    2,   5,   7,  14,  14,   7,   5,   2,
    0,   5,   9,  16,  16,   9,   5,   0,
   -8,   0,   6,   8,   8,   6,   0,  -8,
};

constexpr BoardTable kingEndingTable = {
   -5,   6,  12,  15,  15,  12,   6,  -5,
    3,  12,  20,  24,  24,  20,  12,   3,
    9,  18,  27,  36,  36,  27,  18,   9,
    9,  19,  27,  36,  36,  27,  19,   9,
    9,  13,  21,  27,  27,  21,  13,   9,
   -3,   4,  11,  17,  17,  11,   4,  -3,
   -5,  -2,   4,  11,  11,   4,  -2,  -5,
  -15,  -5,  -3,  -2,  -2,  -3,  -5, -15,
};

// A bare king: drive it out of the centre.
constexpr BoardTable kingBareTable = {
  -30, -22, -14,  -6,  -6, -14, -22, -30,
  -22,   2,  10,  18,  18,  10,   2, -22,
  -14,  10,  26,  34,  34,  26,  10, -14,
   -6,  18,  34,  42,  42,  34,  18,  -6,
   -6,  18,  34,  42,  42,  34,  18,  -6,
  -14,  10,  26,  34,  34,  26,  10, -14,
  -22,   2,  10,  18,  18,  10,   2, -22,
  -30, -22, -14,  -6,  -6, -14, -22, -30,
};

// A bare king against bishop and knight: lowest in the corners a1 and h8,
// the ones a dark-square bishop can mate in.
constexpr BoardTable kingCornerTable = {
   -48,  -52,  -64,  -76,  -88, -100, -112, -124,
   -56,  -46,  -56,  -68,  -80,  -92, -104, -112,
   -64,  -56,  -44,  -52,  -56,  -64,  -92, -100,
   -76,  -68,  -52,  -40,  -40,  -56,  -80,  -88,
   -88,  -80,  -56,  -40,  -40,  -52,  -68,  -76,
  -100,  -92,  -64,  -56,  -52,  -44,  -56,  -64,
  -112, -104,  -92,  -80,  -68,  -56,  -46,  -52,
  -124, -112, -100,  -88,  -76,  -64,  -52,  -48,
};

constexpr BoardTable pawnTable = {
    0,   0,   0,   0,   0,   0,   0,   0,
   15,  13,  20,  32,  32,  20,  13,  15,
   12,  10,  17,  28,  28,  17,  10,  12,
    9,   7,  14,  22,  22,  14,   7,   9,
    6,   4,  10,  16,  16,   8,   5,   6,
    3,   1,   5,   7,   7,   3,   3,   4,
    0,   0,  -5, -16, -17,   2,   2,   2,
    0,   0,   0,   0,   0,   0,   0,   0,
};

constexpr BoardTable pawnEndingTable = {
    0,   0,   0,   0,   0,   0,   0,   0,
   34,  34,  34,  34,  34,  34,  34,  34,
   28,  28,  28,  28,  28,  28,  28,  28,
   22,  22,  22,  22,  22,  22,  22,  22,
   16,  16,  16,  16,  16,  16,  16,  16,
   10,  10,  10,  10,  10,  10,  10,  10,
    4,   4,   4,   4,   4,   4,   4,   4,
    0,   0,   0,   0,   0,   0,   0,   0,
};

constexpr BoardTable knightTable = {
  -16,   4,  12,  16,  16,  14,   4, -16,
    0,   8,  17,  20,  20,  17,   8,   0,
    0,  10,  20,  23,  23,  20,  10,   4,
    0,  10,  23,  25,  25,  23,  10,   4,
    0,  10,  16,  20,  20,  16,  10,   0,
   -4,   6,  13,  14,  14,  13,   6,  -4,
   -2,  -2,   6,   8,   8,   6,  -2,  -2,
   -8,  -4,  -2,   0,   0,  -2,  -4,  -8,
};

// Before the +4 that prepareEvaluation adds everywhere.
constexpr BoardTable bishopTable = {
   -8,   5,   5,   5,   5,   5,   5,  -8,
    7,  23,  15,  17,  17,  17,  23,   7,
   13,  10,  21,  17,  21,  23,  15,  19,
    9,  13,  15,  25,  25,  21,  19,   9,
    9,  13,  20,  19,  19,  20,  13,  13,
   13,  13,  13,  17,  17,  17,  11,  13,
   11,  19,  13,  13,  17,  13,  18,  11,
   -8,   5,   5,   5,   5,   5,   5,  -8,
};

constexpr BoardTable rookTable = {
   16,  16,  16,  16,  16,  16,  16,  16,
   16,  16,  16,  16,  16,  16,  16,  16,
    6,   6,   6,   6,   6,   6,   6,   6,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
   -4,   0,   0,   0,   0,   0,   0,  -4,
   -2,   3,   6,   8,   8,   6,   3,  -2,
};

// A calmer rook table: less pull to the seventh rank and the centre files.
constexpr BoardTable rookTableQuiet = {
   12,  12,  12,  12,  12,  12,  12,  12,
   12,  12,  12,  12,  12,  12,  12,  12,
    6,   6,   6,   6,   6,   6,   6,   6,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
   -2,   3,   4,   5,   5,   4,   3,  -2,
};

constexpr BoardTable queenTable = {
    2,   5,   7,   7,   7,   7,   5,   2,
    2,   5,   9,   9,   9,   9,   5,   2,
    5,   5,   5,   5,   5,   5,   5,   5,
    5,   5,   5,   5,   5,   5,   5,   5,
    5,   5,   5,   5,   5,   5,   5,   5,
    5,   5,   5,   5,   5,   5,   5,   5,
    2,   5,   5,   5,   5,   5,   5,   2,
    0,   0,   5,   5,   5,   5,   0,   0,
};

constexpr BoardTable queenEndingTable = {
    0,   2,   3,   3,   3,   3,   2,   0,
    2,   4,   5,   5,   5,   5,   4,   2,
    3,   5,   6,   6,   6,   6,   5,   3,
    3,   5,   6,   6,   6,   6,   5,   3,
    3,   5,   6,   6,   6,   6,   5,   3,
    3,   5,   6,   6,   6,   6,   5,   3,
    2,   4,   5,   5,   5,   5,   4,   2,
    0,   2,   3,   3,   3,   3,   2,   0,
};
// clang-format on

// ------------------------------------------------------------- accessors

// The table's value for a piece of `color` on square sq (1..64); black reads
// the square with the same file on the mirrored rank.
constexpr int tableValue(const BoardTable& table, int color, int sq) {
  const int rank = color == White ? rankIndex(sq) : 7 - rankIndex(sq);
  return table[(7 - rank) * 8 + fileIndex(sq)];
}

static_assert(tableValue(kingOpeningTable, White, 7) == 2);    // g1
static_assert(tableValue(kingOpeningTable, Black, 63) == 2);   // g8
static_assert(tableValue(pawnTable, White, 13) == -17);        // e2
static_assert(tableValue(kingCornerTable, White, 1) == -124);  // a1
static_assert(tableValue(kingCornerTable, White, 57) == -48);  // a8

// A sterner king table for the middlegame. King safety adds its difference
// to kingOpeningTable while the opponent keeps enough pieces to attack, so
// the root's castling and corner adjustments stay.
// clang-format off
constexpr BoardTable kingSternTable = {
  -90, -90, -90, -90, -90, -90, -90, -90,
  -90, -90, -90, -90, -90, -90, -90, -90,
  -78, -78, -78, -78, -78, -78, -78, -78,
  -66, -66, -66, -66, -66, -66, -66, -66,
  -60, -60, -60, -60, -60, -60, -60, -60,
  -48, -48, -48, -48, -48, -48, -48, -48,
  -24, -24, -24, -28, -28, -24, -24, -24,
   -8,  -4,  -5, -12, -12,  -8,  -3,  -7,
};
// clang-format on
