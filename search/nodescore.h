// Scores a node gets without searching: repetition draws and database
// answers, for the main and the quiescence search alike.
#pragma once

#include <cstdint>

#include "board/position.h"

// A bitbase answer v for the node, as a score: wins and losses by distance
// from the root, a draw leaning to the side with more material.
int32_t bitbaseScore(const PlyState& node, int32_t v);
// Draw score of a repeated position: a small bonus for the side that was
// giving check, scaled down by the draw shift.
int32_t repetitionScore(const PlyState& node);
// How often the node's position occurred before, looking 4, 6, ... plies
// back down to its repetitionBase, counting up to `wanted`.
int repetitions(const Position& pos, const PlyState& node, int wanted);
