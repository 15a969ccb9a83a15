// The root search: iterative deepening over the root move list.
#pragma once

#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr int RootMovesMax = 221;

// ------------------------------------------------------------------ records

struct RootMove {
  Move move;
  int64_t key;              // ordering: first guess, then the nodes spent on the move
  int32_t score;            // last result with several principal variations
  uint64_t iterationNodes;  // nodes spent on it in the current iteration
};

// What the time rules know of the running root search; the ponderhit
// command reads it too.
struct RootTimeState {
  bool clockSearch;        // the budget came from the clock at search start
  bool singleMove;         // the root has one legal move
  bool onFirstMove;        // the iteration is still searching its first move
  bool bestMoveChanged;    // a later move became best in this iteration
  bool easyMoveAllowed;
  int easyMoveCountdown;
  int32_t targetTakenBack; // time the easy-move rule took off the target
  int extensionCount;      // extension events of this iteration
};

// ------------------------------------------------------------------ globals

extern RootMove rootMoves[RootMovesMax + 1];  // think.cpp; ends with move 0
extern int rootMoveCount;                     // think.cpp
extern RootTimeState rootTime;                // think.cpp

// ---------------------------------------------------------------- functions

// Searches the current position under the limits of the last "go" and
// returns the best move, 0 when there is no legal move.
Move think(Position& pos);
