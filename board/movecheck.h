// Whether a move checks the opponent's king with the piece that moves
// (discovered checks are not seen), without making it.
#pragma once

#include "board/position.h"

bool givesDirectCheck(const Position& pos, Move m);
