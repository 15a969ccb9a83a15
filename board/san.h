// Standard Algebraic Notation ("Nf3", "exd6", "Qh4xe1+", "e8=Q", "O-O")
// read against the legal moves of a position.
#pragma once

#include <string_view>

#include "board/position.h"

// The one legal move of the position on the search board (root prepared
// by prepareRootBoard) that `san` names, or 0 when none or several do.
// Accepts castling as O-O / O-O-O or 0-0 / 0-0-0 (matched by the castling
// flag and the side, so Chess960 castling reads the same), promotions with
// or without '=', disambiguation by file, rank or both, and ignores
// trailing check, mate and annotation marks. An 'x' demands a capture; a
// pawn move without a from-file stays on its file.
Move parseSan(Position& pos, PlyState& root, std::string_view san);
