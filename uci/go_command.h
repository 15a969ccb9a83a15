// The "go" command: its words read into the search limits and the level.
#pragma once

#include "services/words.h"

// Fills searchLimits from the words after "go" and sets the level.
void parseGo(Words& words, int sideToMove);
