// Whole-board sets (bit s - 1 for square s) and the steps the pawn
// structure and the king-and-pawn solver take on them.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr uint64_t FileABits = 0x0101010101010101ull;
constexpr uint64_t FileHBits = FileABits << 7;

// The squares the pawns of `color` in p attack.
constexpr uint64_t pawnAttacksOf(int color, uint64_t p) {
  return color == White ? ((p & ~FileABits) << 7) | ((p & ~FileHBits) << 9)
                        : ((p & ~FileHBits) >> 7) | ((p & ~FileABits) >> 9);
}

// The squares a king step away from some square of b; a square of b itself
// only when it is next to another one.
constexpr uint64_t kingSteps(uint64_t b) {
  const uint64_t sideways = ((b & ~FileABits) >> 1) | ((b & ~FileHBits) << 1);
  const uint64_t row = b | sideways;
  return sideways | (row << 8) | (row >> 8);
}
