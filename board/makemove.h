// Making and unmaking moves on the search Position. Make is the legality
// test: it refuses a move that leaves the mover's king attacked and a
// castling that is not allowed, and then changes nothing.
#pragma once

#include "board/position.h"

// Plays parent.move; returns the filled child record or null when refused.
PlyState* makeMove(Position& pos, PlyState& parent);
// The first key of the position after m, without making it: exact for all
// but en-passant and castling moves. Lets a caller prefetch table memory
// while make runs.
uint32_t childIndexKey(const PlyState& parent, Move m);
// Takes back parent.move after a successful makeMove, last in first out.
void unmakeMove(Position& pos, PlyState& parent);
