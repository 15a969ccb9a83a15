// Passed pawns: the dynamic value of one passer and the terms that need
// every passer or the kings.
#pragma once

#include <cstdint>

#include "board/position.h"

struct EvalInfo;

// ------------------------------------------------------------------ records

// What the passers of one evaluation leave for the terms after the loop.
struct PasserScratch {
  int32_t dynamic[ColorNb][8];  // dynamic values in the order met
  int count[ColorNb];
  int unstoppable[ColorNb];
  int unstoppableSquare[ColorNb];  // the last one met; the pawn race reads it
};

// ---------------------------------------------------------------- functions

// The dynamic value of the passer of `color` on sq, its owner's view.
int32_t evaluatePassedPawn(const EvalInfo& info, int color, int sq);
// Called for every pawn in the piece loop: 0 unless it is passed; else its
// dynamic value, escort and unstoppable terms, noted in info.passers.
int32_t evaluatePasser(const EvalInfo& info, int color, int sq);
// After the loop, White's view: sorted-passer adjustment and, in ending
// mode, the king-distance and unstoppable-pair terms.
int32_t evaluatePasserExtras(const EvalInfo& info);
// Pawn endings, White's view: unstoppable passers of both sides, the race.
int32_t evaluatePawnRace(const EvalInfo& info);
