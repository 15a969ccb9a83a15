// Database probes the search asks at its nodes. Until the tablebases and
// bitbases are read, every position is "not covered".
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int32_t DatabaseNotCovered = 30001;

// Distance-to-mate tablebases: a score for the side to move, or 30001.
inline int32_t probeTablebases(const Position&, const PlyState&) { return DatabaseNotCovered; }
// Win/draw/loss bitbases: a score for the side to move, or 30001.
inline int32_t probeBitbases(const Position&, const PlyState&) { return DatabaseNotCovered; }
