// The poll the search runs every so many nodes: clock, node limit and
// waiting commands.
#pragma once

#include "board/position.h"

void pollSearch(Position& pos);
// Handles a command line when one is waiting; false when input is off.
bool handlePendingInput();

// Off for searches that run without a GUI (bench): input is never read.
extern bool pollReadsInput;  // poll.cpp
