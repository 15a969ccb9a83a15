// King and pawn against king, solved once by retrograde analysis and then
// read from a table of one bit per position.
#pragma once

#include <cstdint>

constexpr int32_t KpkWin = 500;

// Solves the ending (a few milliseconds, 24 KB); later calls return at once.
// The engine's start-up and every evaluation preparation call it, so the
// lookup below never has to check.
void initKpk();

// 500 when the pawn's side wins, 0 when the position is a draw. `side` is the
// colour to move, `pawnColor` the pawn's owner; squares are 1..64.
int32_t kpkValue(int side, int pawnColor, int strongKing, int weakKing, int pawnSq);
