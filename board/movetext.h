// Coordinate move text in and out, and the long notation.
#pragma once

#include "board/types.h"

// Reads e2e4 / e7e8q against the game board; 0 when the text names no move.
// No legality test; side gives the promotion colour only.
Move parseMoveText(const char* text, int side);

// Appends " e2e4" (or " e7e8q", castling as stored) at buf; returns the
// number of characters added. buf must have room for 7 bytes.
int formatMoveUci(Move m, char* buf);

// Writes " Ng1-f3", " e4xd5", " O-O" into buf (room for 9 bytes), or to
// standard output when buf is null; returns the number of characters.
int formatMoveLong(Move m, char* buf);
