// King safety: the root-prepared king corrections and both kings' safety.
#pragma once

#include <cstdint>

#include "board/position.h"

struct EvalInfo;

// ------------------------------------------------------------------ records

// Per colour and square, added to the king's piece-square value in the
// situations named.
struct KingCorrections {
  int32_t active[ColorNb][SquareNb];      // opponent without queen and light
  int32_t middlegame[ColorNb][SquareNb];  // sterner table while pieces are on
  int32_t ending[ColorNb][SquareNb];      // node became an ending by captures
  bool sameWing;                          // both kings on a-c or both on f-h at the root
};

// The parts of one king-safety evaluation, for the eval view.
struct KingTerms {
  int32_t white;   // White's king, White's view
  int32_t black;   // Black's king, Black's view
  int32_t board;   // king tables, uncastled king, locked wings, open files; White's view
};

// ------------------------------------------------------------------ globals

extern KingCorrections kingCorrections;  // king.cpp

// ---------------------------------------------------------------- functions

// From the root and the king tables already in pieceSquare.
void prepareKingSafety(const Position& pos, const PlyState& root);

// One king's safety in its owner's view.
int32_t kingSafety(const EvalInfo& info, int color);
// Both kings and the board terms; returns white - black + board, before
// the King Safety weight.
int32_t evaluateKings(const EvalInfo& info, KingTerms& terms);
