// The playing-style settings turned into the values the search and the
// evaluation read, once per search from the root position.
#pragma once

#include <cstdint>

#include "board/position.h"

// ------------------------------------------------------------------ records

struct StyleValues {
  int32_t styleAttack;     // 1: the search may cut on several moves at once
  int32_t styleDepthGate;  // ply up to which a hanging piece reduces: 4, or 99 for never
  int32_t comboSearch;     // 1: the search tests for singular moves
  int32_t comboKingMarks;  // 1: king danger marks the node, quiescence tries checks
};

// ------------------------------------------------------------------ globals

extern StyleValues styleValues;  // style.cpp

// ---------------------------------------------------------------- functions

// Style values, lazyWidth and contempt from evalSettings and the root;
// needs gameStage of this search.
void prepareStyleValues(const Position& pos, const PlyState& root);
