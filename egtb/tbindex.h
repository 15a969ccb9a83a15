// Position index of each side table, in the layout of the table files.
//
// A position is given as the squares (0 = a1 .. 63 = h8) of the record's
// pieces in name order: the first side's king, its pieces as the name lists
// them, the second side's king, its pieces. Squares are seen with the first
// side's pawns moving up the board (towards rank 8); a caller whose first
// side is Black turns the board first (square ^ 56).
#pragma once

#include <cstdint>

#include "egtb/tbrecords.h"

constexpr int TbNoEnPassant = 127;

// Builds the start-up tables and the records' sizes. Idempotent; call
// before threads probe.
void initTbIndex();

// The index of a position in the side table `side` of `record`. `ep` is the
// en-passant target square, or TbNoEnPassant; it is only used by records
// whose tables hold en-passant positions (tbHasEnPassantRange). The result
// is meaningful for legal positions only; it never exceeds the table's
// positions for them.
uint64_t tbIndex(int record, int side, const uint8_t* squares, int ep);

// Whether the record's tables number positions with an en-passant right
// separately (a pawn on each side and nothing else besides the kings).
bool tbHasEnPassantRange(int record);

// One position stored at `index` (any one of its mirror images), as squares
// in name order and its en-passant target (or TbNoEnPassant). False when the
// index holds no position: pieces on one square, or a slot no position maps
// to. Legality (check, adjacent kings) is not judged here.
bool tbPositionAt(int record, int side, uint64_t index, uint8_t* squares, int* ep);

// Whether a placement can occur with `side` to move: squares distinct, kings
// apart, the side not to move not in check, no pawn on rank 1 or 8, and an
// en-passant target consistent with a double step just made.
bool tbLegalPlacement(int record, int side, const uint8_t* squares, int ep);
