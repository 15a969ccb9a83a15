// The poll the search runs every so many nodes: clock, node limit, the
// periodic lines and waiting commands.
#pragma once

#include "board/position.h"

void pollSearch(Position& pos);
// Called at search start: the periodic lines count from here.
void startPollPeriods();
