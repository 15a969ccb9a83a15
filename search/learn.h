// The search's use of position learning: the learned positions planted at
// search start, the watch for a result worth keeping during the iterations,
// and the record appended (and, in analysis, the line pinned) at the end.
#pragma once

#include <cstdint>

#include "board/position.h"

// Search start, after the budget and the table's settings slots: plants
// the learning file's records (Position Learning on) and, outside analysis,
// lets the pinned list go before writing it back into the table.
void startLearning(Position& pos, PlyState& root);
// After each finished iteration: notes the result and updates the watch.
void learnIteration(int depth, const PlyState& root);
// The first root move left its window: by how much, and whether again.
void learnFailedWindow(int depth, int32_t score, int32_t prev, bool again);
// A later root move became best.
void learnNewBest(int depth);
// Search end: appends a result worth keeping; in analysis pins the line.
void finishLearning(Position& pos, PlyState& root);
// The settings signature of the current options.
uint32_t currentLearnSignature();
