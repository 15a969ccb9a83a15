// The passed-pawn rows scaled by "Passed Pawns" and "Passed Pawns
// (Endgame)": the pawn hash scores passers with them, the passer terms too.
#pragma once

#include <cstdint>

// Index rank - 1 (White's ranks; Black reads 8 - rank).
struct PassedTables {
  int32_t passedMg[8], passedEg[8];
  int32_t connectedMg[8], connectedEg[8];
  int32_t freePathMg[8], freePathEg[8];
};

extern PassedTables passedTables;  // passertables.cpp

// Scales the base rows by the two options.
void preparePassedPawnTables();
