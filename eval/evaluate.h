// The evaluation driver: the cheap material score kept by make, and the
// full evaluation with its cache, lazy exit and scale factor.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/king.h"
#include "eval/terms.h"

// ---------------------------------------------------------------- constants

// The window that asks for the exact value; it never reads the cache.
constexpr int32_t ExactAlpha = -30000;
constexpr int32_t ExactBeta = 30000;
// Running extremes at the start of a search and their widening after the root.
constexpr int32_t ExtremeReset = 15000;
constexpr int32_t EvalExtremeWiden = 150;
constexpr int32_t RestExtremeWiden = 40;
constexpr int32_t Tempo = 10;

// ------------------------------------------------------------------ records

// Every sum of one evaluation, White's view unless noted; filled by
// traceEvaluation for the eval view and the tests.
struct EvalTrace {
  int stage;
  bool endingMode;
  bool draw;
  bool lazy;
  int32_t pawns;              // structure, bishop pair, pawn-ending score
  int32_t passed;             // passed pawns, the race
  int32_t knights, bishops, rooks, queens;
  int32_t kingSafety;         // weighted by King Safety
  KingTerms kings;            // its parts before the weight
  int32_t materialAndTempo;   // material table value and flag terms, tempo, patterns
  int32_t materialTableValue;
  int materialTableScale;
  int32_t patterns;           // root patterns, part of materialAndTempo
  int32_t late;               // the three below
  int32_t centre;             // weighted by Center Control
  int32_t knightControl;
  int32_t bishopMobility;
  int scale;                  // the combined factor, percent; 0 = none
  EndingRule endingRule;      // the recogniser that answered
  int32_t materialPart;       // materialScore, side to move's view
  int32_t result;             // evaluate's return, side to move's view
};

// ------------------------------------------------------------------ globals

// Extremes of full results per side to move, and of the late terms
// (White's view); reset and widened by the root search.
extern int32_t evalMax[ColorNb], evalMin[ColorNb];  // evaluate.cpp
extern int32_t restMax, restMin;                    // evaluate.cpp

// ---------------------------------------------------------------- functions

// The material part, in the side to move's view:
// material[side] - material[other] - contempt[side] + pstScore.
int32_t materialScore(const PlyState& ply);

// The positional part in the side to move's view; the caller adds
// materialPart, the materialScore of the same ply. drawFlag must be 0 on
// entry; a dead draw sets it and returns 0. A negative recordHint leaves
// the extremes alone.
int32_t evaluate(PlyState& ply, int32_t materialPart, int32_t alpha, int32_t beta, int& drawFlag,
                 int recordHint);
// The whole static score of the ply, side to move's view; 0 for a dead draw.
int32_t evaluatePosition(PlyState& ply, int32_t alpha, int32_t beta, int recordHint);

void resetEvalExtremes();
void widenEvalExtremes();

// The exact evaluation with every term recorded; leaves the extremes alone.
int32_t traceEvaluation(PlyState& ply, EvalTrace& trace);
