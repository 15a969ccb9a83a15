// Pseudo-legal move generation into the per-ply lists, and the validity
// test for moves taken from elsewhere (hash table, killers).
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int GenTactical = 0;
constexpr int GenQuiet = 1;
constexpr int GenAll = 2;
constexpr int GenQuietChecks = 3;

// Empties the ply's lists, so that a generation starts afresh.
inline void clearMoveLists(PlyState& ps) {
  ps.generated = 0;
  ps.tacticalEnd = ps.tacticalBegin;
  ps.quietEnd = ps.quietBegin;
}

// Appends moves to the ply's lists; in check generates evasions whatever
// the mode. allPromotions gives four promotions per push or capture.
void generateMoves(Position& pos, PlyState& ps, int mode, bool allPromotions);

// 1 if m can be played here as a pseudo-legal move, else 0.
int isMoveValid(const Position& pos, Move m, uint32_t flags);
