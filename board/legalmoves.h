// The legal moves of a position, for the root, the game moves of the
// "position" command and the command-line tools.
#pragma once

#include "board/position.h"

// Generates all moves of ps (four per promotion) and keeps those that make
// accepts, tactical ones first, in generation order. out needs room for
// MovesPerPly moves; returns how many were written. Leaves the board as it was.
int generateLegalMoves(Position& pos, PlyState& ps, Move* out);
