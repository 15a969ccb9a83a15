// The settings the evaluation reads. They mirror fields of the engine
// options record under the same names; the options code copies them here
// before a search starts, and prepareEvaluation folds every one of them into
// the settings stamps.
#pragma once

#include <cstdint>

// ------------------------------------------------------------------ records

struct EvalSettings {
  // Percentages of the built-in weights (100 = unchanged, 25..400).
  int32_t queenPct = 100;
  int32_t queenEndgamePct = 100;
  int32_t rookPct = 100;
  int32_t rookEndgamePct = 100;
  int32_t bishopPct = 100;
  int32_t bishopEndgamePct = 100;
  int32_t knightPct = 100;
  int32_t knightEndgamePct = 100;
  int32_t pawnPct = 100;
  int32_t pawnEndgamePct = 100;
  int32_t kingSafetyPct = 100;
  int32_t centerControlPct = 100;
  int32_t pawnStructurePct = 100;
  int32_t pawnStructureEndgamePct = 100;
  int32_t passedPawnsPct = 100;
  int32_t passedPawnsEndgamePct = 100;
  int32_t bishopPairPct = 100;
  int32_t bishopPairEndgamePct = 100;
  int32_t knowledgeOrSpeed = 0;  // -500..500
  int32_t drawScore = 0;         // -300..300
  int32_t selectivity = -1;      // -3..99
  int32_t forwardPruning = 2;    // 0..5
  int32_t preferOpenPositions = 0;
  int32_t engineSide = 0;        // the colour the engine plays at the root
  int32_t test1 = 0;
  int32_t test2 = 0;
  int32_t test3 = 0;
  int32_t styleFlagA = 1;
  int32_t styleFlagB = 1;
  int32_t styleFlagC = 1;
  int32_t combinationsFlagA = 1;
  int32_t combinationsFlagB = 1;
};

// ------------------------------------------------------------------ globals

extern EvalSettings evalSettings;  // prepare.cpp
