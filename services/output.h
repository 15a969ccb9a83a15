// Everything the engine prints goes through here: each line is built whole
// and then written and flushed at once, so a GUI never sees half a line.
#pragma once

#include <string>
#include <string_view>

#include "board/types.h"

// Writes text and a line feed, then flushes.
void sendLine(std::string_view text);
// While muted nothing is printed (the bench mode's searches).
void setOutputMuted(bool on);
// "info string <text>": the only way to print a free message.
void infoString(std::string_view text);

// "bestmove e2e4" or "bestmove e2e4 ponder e7e5"; a ponder move of 0 is left
// out, a best move of 0 reads 0000.
std::string formatBestMove(Move best, Move ponder);
// The coordinate text of a move without its leading blank ("e2e4").
std::string moveText(Move m);
