// The search's entry point for "go".
#pragma once

#include "board/position.h"

// For now the first legal move of the root position, 0 when there is none.
Move think(Position& pos);
