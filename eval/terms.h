// The evaluation terms that the driver calls. Each family is one function;
// the ones still empty return 0 (or nothing) and are filled when their
// term is built, without touching the driver.
//
// Per-piece terms return the score from the piece owner's view, per-king
// terms from the king owner's; everything else is in White's view.
#pragma once

#include <cstdint>

#include "board/position.h"

// ------------------------------------------------------------------ records

// What the pawn hash gives the driver; all scores in White's view.
struct PawnEntry {
  int32_t rookTermWhite;
  int32_t rookTermBlack;
  int32_t endingCorrection;      // for endings reached by captures
  int32_t pawnEndingScore;
  int32_t fewPawnsTerm;
  int32_t bishopPairTermWhite;
  int32_t bishopPairTermBlack;
  int32_t spanScale;             // percent, 0 = none
  uint8_t isolatedCount[ColorNb];
};

// The driver's scratch record for one evaluation.
struct EvalInfo {
  const Position* pos;
  PlyState* ply;
  const PawnEntry* pawns;
  int stage;              // gameStage with this node's pawn-ending bit
  bool endingMode;        // the stage is an ending, or captures made it one
  bool endingByCaptures;  // endgameAfterCaptures of this node
};

// ---------------------------------------------------------------- functions

// Root-time preparation of the passed-pawn tables and the style values.
void preparePassedPawnTables();
void prepareStyleValues(const Position& pos, const PlyState& root);

// Pawn structure: the pawn hash entry of this ply, and per-pawn terms.
const PawnEntry& probePawnHash(const EvalInfo& info);
int32_t evaluatePawnTerms(const EvalInfo& info, int color, int sq);
int32_t evaluateBishopColour(const EvalInfo& info, int color);

// Passed pawns: per passer, the sorted-passer and ending extras, the race.
int32_t evaluatePassedPawn(const EvalInfo& info, int color, int sq);
int32_t evaluatePasserExtras(const EvalInfo& info);
int32_t evaluatePawnRace(const EvalInfo& info);

// Piece activity: per piece, then the late terms.
int32_t evaluateKnight(const EvalInfo& info, int color, int sq);
int32_t evaluateBishop(const EvalInfo& info, int color, int sq);
int32_t evaluateRook(const EvalInfo& info, int color, int sq);
int32_t evaluateQueen(const EvalInfo& info, int color, int sq);
int32_t evaluateCentreControl(const EvalInfo& info);
int32_t evaluateSquareControl(const EvalInfo& info);

// King safety of one king.
int32_t evaluateKingSafety(const EvalInfo& info, int color);

// Patterns of the root's pawns and knights.
int32_t evaluateRootPatterns(const EvalInfo& info);

// Endgame recognisers, run in ending mode. May set drawFlag (the result is
// then 0), combine a factor into scale, or return a term for the
// material-and-tempo sum.
int32_t recogniseEnding(const EvalInfo& info, int& drawFlag, int& scale);
