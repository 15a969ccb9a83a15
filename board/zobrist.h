// The two fixed key tables. Book and learning files hold keys made from
// them, so the values must never change.
#pragma once

#include <cstdint>

#include "board/types.h"

struct KeyTables {
  // z[i][code][square]; the column of square 0 and the rows of codes that
  // are no piece are zero.
  uint32_t z[2][PieceNb][SquareNb];
};

extern const KeyTables zobrist;  // zobrist.cpp

inline uint32_t zobristKey(int i, int code, int sq) { return zobrist.z[i][code][sq]; }

// From-scratch keys of a board (65 bytes, entry 0 ignored).
void computeKeys(const uint8_t* board, uint32_t key[2]);
void computePawnKeys(const uint8_t* board, uint32_t pawnKey[2]);
