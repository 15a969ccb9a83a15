// The per-search preparation: fills the root values (root.h), the
// piece-square tables and every weight from the root position and the settings.
#pragma once

#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- functions

// The root of a search: ply record 0 from the game (prepareRootBoard), then
// this search's piece-square tables and the root's pstScore from them.
PlyState& prepareRoot(Position& pos);

// q: queens per side; majors: rooks and queens on the board; nonPawn: each
// side's material without pawns; minors: knights and bishops on the board.
bool isEndgameMaterial(int queensWhite, int queensBlack, int majors, int nonPawnWhite,
                       int nonPawnBlack, int minors, int pawnsWhite, int pawnsBlack);

// Ending mode through captures: the root stage is no ending, but the
// node's material, as it stands on the board, is one. Counted from the
// pieces themselves, so two rooks taken count twice and a promotion adds
// its piece back.
bool endingByCaptures(const Position& pos, const PlyState& ply);

// The root values, pieceSquare and the root's pstScore, from the root
// position and evalSettings. Called at the start of every search.
void prepareEvaluation(const Position& pos, PlyState& root);
