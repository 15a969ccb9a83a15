// The root search: iterative deepening over the root move list.
#pragma once

#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr int RootMovesMax = 221;
constexpr int PvLineSize = 1024;

// ------------------------------------------------------------------ records

struct RootMove {
  Move move;
  int64_t key;    // ordering: first guess, then the nodes spent on the move
  int32_t score;  // last result with several principal variations
  int lineSlot;   // its row of rootLines, fixed while the list is sorted
};

// ------------------------------------------------------------------ globals

extern RootMove rootMoves[RootMovesMax + 1];  // think.cpp; ends with move 0
extern int rootMoveCount;                     // think.cpp
// The last line of each root move, for the multi-PV output.
extern char rootLines[RootMovesMax + 1][PvLineSize];  // think.cpp

// ---------------------------------------------------------------- functions

// Searches the current position under the limits of the last "go" and
// returns the best move, 0 when there is no legal move.
Move think(Position& pos);
