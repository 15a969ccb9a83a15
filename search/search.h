// The main alpha-beta search.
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
