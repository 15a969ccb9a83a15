// The "position" command: the game record from "startpos" or a FEN, the
// moves that follow, and the search board loaded from the result.
#pragma once

#include <string>

#include "frontend/words.h"

// Handles the words after "position".
void positionCommand(Words& words);

// Sets the game up from FEN text (the FEN words, each followed by a blank)
// and starts a new game from it. A text that the reader rejects, or a board
// that the search cannot work on, leaves the previous game in place: false.
bool setupFen(const std::string& text);
