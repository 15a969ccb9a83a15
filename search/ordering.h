// Move ordering: the capture scorer that the generator calls for every
// tactical move.
#pragma once

#include <cstdint>

#include "board/position.h"

// Ordering score of a capture or promotion: the gain, or an estimate of
// the loss when the victim's square is defended.
int32_t scoreCapture(const Position& pos, Move m);
