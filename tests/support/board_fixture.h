// Shared set-up for board tests: a position from a FEN, its legal moves,
// and move text.
#pragma once

#include <string>
#include <vector>

#include "board/game.h"
#include "board/position.h"
#include "board/types.h"

// Sets up the game and search boards from a FEN (words separated by
// blanks) and returns the prepared root. Fails the test when rejected.
PlyState& setupFen(const std::string& fen, bool chess960 = false);
PlyState& setupStart();

// Moves generated in `mode` (tactical list first), in list order.
std::vector<Move> generated(PlyState& ps, int mode, bool allPromotions = true);
// Legal moves: everything generated in mode GenAll that make accepts.
std::vector<Move> legalMoves(PlyState& ps);
std::string uci(Move m);
std::vector<std::string> uci(const std::vector<Move>& moves);
Move findMove(PlyState& ps, const std::string& text);

// Square s (0 = a1) under one of the eight symmetries of the board: bit 0
// turns the files, bit 1 the ranks, bit 2 then swaps files and ranks.
int boardImage(int symmetry, int s);
