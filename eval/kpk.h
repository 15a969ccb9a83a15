// King and pawn against king, decided by rule rather than by a table.
#pragma once

#include <cstdint>

constexpr int32_t KpkWin = 500;

// 500 when the pawn's side wins, 0 when the position is a draw. `side` is the
// colour to move, `pawnColor` the pawn's owner; squares are 1..64.
int32_t kpkValue(int side, int pawnColor, int strongKing, int weakKing, int pawnSq);
