// Leaf counts of the legal move tree, for testing move generation.
#pragma once

#include <cstdint>

#include "board/position.h"

// Legal leaf nodes below ps at the given depth (moves refused by make are
// not counted). depth is clamped to the ply records available.
uint64_t perft(Position& pos, PlyState& ps, int depth);
