// The engine's settings: the answer to "uci" and the "setoption" command.
#pragma once

#include "frontend/words.h"

// Identification lines, option lines and "uciok".
void printOptions();

// Handles the words that follow "setoption" (only called between searches).
void setOption(Words& words);
