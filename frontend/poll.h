// The poll the search runs every so many nodes: clock, node limit, the
// periodic lines and waiting commands.
#pragma once

#include "board/position.h"

void pollSearch(Position& pos);
// Handles a command line when one is waiting; false when input is off.
bool handlePendingInput();
// Called at search start: the periodic lines count from here.
void startPollPeriods();

// Off for searches that run without a GUI (bench): input is never read.
extern bool pollReadsInput;  // poll.cpp
