// The limits of a search: the parameters of the last "go", the search
// level and the time budget.
#pragma once

#include <cstdint>

#include "board/types.h"

// ---------------------------------------------------------------- constants

constexpr int SearchMovesMax = 220;

// SearchLimits::present
constexpr uint32_t HasOwnTime = 0x001;
constexpr uint32_t HasMovesToGo = 0x002;
constexpr uint32_t HasOwnIncrement = 0x004;
constexpr uint32_t HasInfinite = 0x008;
constexpr uint32_t HasDepth = 0x010;
constexpr uint32_t HasMoveTime = 0x020;
constexpr uint32_t HasSearchMoves = 0x040;
constexpr uint32_t HasMate = 0x080;
constexpr uint32_t HasNodes = 0x100;

// TimeControl::mode
constexpr int32_t LevelMoveTime = 0;
constexpr int32_t LevelDepth = 1;
constexpr int32_t LevelMovesToGo = 2;
constexpr int32_t LevelGame = 3;

constexpr int32_t TimeForever = 2147483647;

// A fail-low raises the hard limit to no more than this many planned
// targets; below LostScore (the previous iteration's score) it buys no
// time at all: a lost game gains nothing from it.
constexpr int32_t FailLowTargets = 3;
constexpr int32_t LostScore = -200;

// ------------------------------------------------------------------ records

struct SearchLimits {
  int32_t ownTime, ownIncrement, movesToGo, depth, moveTime, nodes;
  int32_t ponder, infinite, mate;
  uint32_t present;
  Move searchMoves[SearchMovesMax + 1];  // zero-terminated; empty = all moves
};

struct TimeControl {
  int32_t mode;
  int32_t targetTime, maxTime, maxDepth;
  int32_t useClock;
  int32_t baseTime, extension;
  int32_t plannedTarget;  // the budget's target, before any time rule moved it
  int32_t clockMovesToGo, clockTime, clockIncrement;
  int32_t gameTime, gameIncrement;
  uint64_t nodeLimit;
  uint64_t firstPollInterval, pollInterval;
};

// ------------------------------------------------------------------ globals

extern SearchLimits searchLimits;  // limits.cpp
extern TimeControl timeControl;    // limits.cpp

// ---------------------------------------------------------------- functions

void setLevel(int32_t mode, int32_t value);
// The clock budget of a level that uses the clock (modes 2 and 3).
void computeBudget();
int32_t maxTimeFor(int32_t percent);
int32_t reservePercent(int32_t scoreChange);
// What a clock of `clock` ms keeps back from every budget: a second, or on
// a short clock a tenth of it (at least 30 ms), plus 20 ms for the answer
// to reach the GUI and for our overstep of the limit.
int32_t clockReserve(int32_t clock);
// The hard limit after the first root move of an iteration failed low,
// scoreChange as reservePercent takes it: raised with the fall, to at
// most FailLowTargets planned targets, and never below the limit in force.
int32_t failLowMaxTime(int32_t scoreChange);
// The own clock of the level in force (modes 2 and 3), else TimeForever.
int32_t clockLeft();
// A node budget, with a first poll early enough to keep it.
void setNodeLimit(uint64_t nodes);
// The random budget of a limited strength, and fresh tables so that the
// few nodes it has are not helped by earlier searches.
void applyStrengthLimit();

// Start-up: times a fixed piece of move generation for a short moment and
// sets the poll intervals so that a poll comes every few milliseconds.
void calibrateSpeed();
// The poll intervals for a speed of `unitsPerSecond` work units.
void setPollIntervals(uint64_t unitsPerSecond);

// The node budget of UCI_Elo before it is varied: 10 * 2^((elo - 1000) / 100).
int64_t strengthNodes(int32_t elo);
// The budget varied by a random r >= 0: up to three times more when r is
// odd, up to three quarters less (never below 3) when r is even.
int64_t varyBudget(int64_t budget, int32_t r);
// The waiting time of a used-up node budget varied by r: up to twice as
// long when r is odd, down to a third when even.
int64_t varyWait(int64_t wait, int32_t r);
