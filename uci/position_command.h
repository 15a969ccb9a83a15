// The "position" command: the game record from "startpos" or a FEN, the
// moves that follow, and the search board loaded from the result.
#pragma once

#include "services/words.h"

// Handles the words after "position".
void positionCommand(Words& words);

