// The quiescence search below the main search's horizon.
#pragma once

#include <cstdint>

#include "board/position.h"

// Captures (and some checks) below the main search; depth runs 0, -1, ...
int32_t quiesce(PlyState& node, int32_t alpha, int32_t beta, int depth);
