// The capture scorer that the generator calls for every tactical move: a
// quick gain-or-loss estimate from the attack tables, no exchange played out.
#pragma once

#include <cstdint>

#include "board/position.h"

// Piece values of the capture scorer, and of the search's futility and
// hanging tests.
constexpr int32_t SearchValue[PieceNb] = {0, 10000, 100, 325, 0, 325, 541, 1055,
                                          0, 10000, 100, 325, 0, 325, 541, 1055};

// Ordering score of a capture or promotion: the gain, or an estimate of
// the loss when the victim's square is defended.
int32_t scoreCapture(const Position& pos, Move m);
