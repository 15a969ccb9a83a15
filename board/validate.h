// Consistency check of the incremental state against a from-scratch build.
#pragma once

#include "board/position.h"

// True when keys and pawn keys of ps, the set of squares in the piece
// lists, pieceCount, the type lists and the attack table (attackers in any
// order) equal what a from-scratch build of pos.board gives. On a mismatch
// and when why is given, it receives a short description.
bool positionIsConsistent(const Position& pos, const PlyState& ps, const char** why = nullptr);
