// The flags through which the command handler and a running search talk.
// Plain integers: one thread writes them at poll points, the search reads.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- constants

// SearchControl::searchState
constexpr int32_t SearchIdle = 0;
constexpr int32_t SearchThinking = 1;
constexpr int32_t SearchPondering = 2;  // "go ponder" before "ponderhit"

// ------------------------------------------------------------------ records

struct SearchControl {
  int32_t stopRequested;  // set by the front end, cleared by the root search
  int32_t searchState;
  int32_t quitRequested;
  int32_t debugMode;
};

// ------------------------------------------------------------------ globals

extern SearchControl searchControl;  // control.cpp
extern int32_t engineSide;           // control.cpp; side to move when the last go started
