// The main alpha-beta search and the quiescence search.
#pragma once

#include <cstdint>

#include "board/position.h"

// Score of `node` for its side to move, searched `depth` plies deep.
// Returns 0 when the search is being stopped: callers test stopRequested
// before using any result.
int32_t search(PlyState& node, int32_t alpha, int32_t beta, int depth, bool nullAllowed,
               int threatExtensions, int nodeType);

// The plies a node is extended by, from its parent's move; depth is the
// node's remaining depth before the extension.
int extensionFor(const Position& pos, PlyState& node, int depth);

// Captures (and some checks) below the main search; depth runs 0, -1, ...
int32_t quiesce(PlyState& node, int32_t alpha, int32_t beta, int depth);

// A bitbase answer v for the node, as a score: wins and losses by distance
// from the root, a draw leaning to the side with more material.
int32_t bitbaseScore(const PlyState& node, int32_t v);
// Draw score of a repeated position: a small bonus for the side that was
// giving check, scaled down by the draw shift.
int32_t repetitionScore(const PlyState& node);
// How often the node's position occurred before, looking 4, 6, ... plies
// back down to its repetitionBase, counting up to `wanted`.
int repetitions(const Position& pos, const PlyState& node, int wanted);
