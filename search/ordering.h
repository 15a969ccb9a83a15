// Move ordering: the staged picker, killers and history.
#pragma once

#include <cstdint>

#include "board/position.h"

// Picker stages (PlyState::stage).
constexpr uint8_t StageHash = 0;
constexpr uint8_t StageHash2 = 1;
constexpr uint8_t StageGoodTactical = 2;
constexpr uint8_t StageKillers = 3;
constexpr uint8_t StageQuiet = 4;
constexpr uint8_t StageBadTactical = 5;
constexpr uint8_t StageDone = 6;

// Tactical moves above this are tried before the killers.
constexpr int32_t GoodCaptureFloor = -101;
// Quiet moves above this are the current ply's killers.
constexpr int32_t KillerFloor = 2147483146;

// The next move to try at this node, or 0 when none is left.
Move pickNext(Position& pos, PlyState& node);
// Takes the best entry scoring above `floor` out of the list [begin, end)
// (end is one past the sentinel); 0 when there is none.
Move pickBest(MoveEntry* begin, MoveEntry*& end, int32_t floor);
// Back to the first stage with empty lists, for a new pass of the move loop.
void resetPicker(PlyState& node);

// History entries stay within +-HistoryMax: each update moves an entry
// towards the bound by a share of the distance left.
constexpr int32_t HistoryMax = 16384;

// The move that cut becomes the first killer, the first the second.
void updateKillers(Position& pos, const PlyState& node, Move m);
// What a quiet move that cut at `depth` earns, and what the quiet moves
// tried before it lose.
int32_t historyBonus(int depth);
void addHistory(Position& pos, int side, Move m, int32_t amount);
// Halves every entry: a new search keeps what the last one learned, at
// less weight.
void ageHistory(Position& pos);
