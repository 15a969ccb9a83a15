// Loading the game board into the search Position and preparing the root.
#pragma once

#include <cstdint>

#include "board/position.h"

// From-scratch keys of a board (65 bytes, entry 0 ignored).
void computeKeys(const uint8_t* board, uint32_t key[2]);
void computePawnKeys(const uint8_t* board, uint32_t pawnKey[2]);

// Copies the game board into the Position and rebuilds lists and attacks.
void loadSearchBoard(Position& pos);
void buildPieceLists(Position& pos);
void buildAttacks(Position& pos);

// Fills ply record 0 (and side and index of the others) from the game's
// current entry; called at the start of every search.
PlyState& prepareRoot(Position& pos);

// The legal move of the current game position that the text-read move m
// names (same from, to and promotion), or 0 when it is not legal there.
// Loads the game board into the Position.
Move legalGameMove(Position& pos, Move m);
