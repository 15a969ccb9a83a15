// The legal moves of a position, for the root, the game moves of the
// "position" command and the command-line tools.
#pragma once

#include "board/position.h"

// Generates all moves of ps (four per promotion) and keeps those that make
// accepts, tactical ones first, in generation order. out needs room for
// MovesPerPly moves; returns how many were written. Leaves the board as it was.
int generateLegalMoves(Position& pos, PlyState& ps, Move* out);

// The legal move of the current game position that the text-read move m
// names (same from, to and promotion), or 0 when it is not legal there.
// Loads the game board into the Position.
Move legalGameMove(Position& pos, Move m);
