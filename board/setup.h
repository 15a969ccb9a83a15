// Loading the game board into the search Position and preparing the root.
#pragma once

#include <cstdint>

#include "board/position.h"

// Copies the game board into the Position and rebuilds lists and attacks.
void loadSearchBoard(Position& pos);
// Piece lists, type lists, counts and the occupancy, from the board.
void buildPieceLists(Position& pos);
void buildAttacks(Position& pos);

// Fills ply record 0 (and side and index of the others) from the game's
// current entry: the board's half of the root preparation (the search
// calls prepareRoot, which adds the evaluation's half).
PlyState& prepareRootBoard(Position& pos);
