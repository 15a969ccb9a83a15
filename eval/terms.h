// The evaluation terms that the driver calls: pieces, late terms, root
// patterns, endgame recognisers. The pawn, passer and king families have
// their own headers.
//
// Per-piece terms return the score from the piece owner's view, per-king
// terms from the king owner's; everything else is in White's view.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/info.h"

// ---------------------------------------------------------------- constants

// rootPatterns bits.
constexpr uint8_t PatternHFileAttack = 1;      // h-pawn and rook against a king castled short
constexpr uint8_t PatternFianchettoShort = 2;  // king behind g3 with the bishop on g2
constexpr uint8_t PatternFianchettoLong = 4;   // king behind b3 with the bishop on b2

// ------------------------------------------------------------------ records


// Which endgame recogniser answered, for the eval view.
enum EndingRule : uint8_t {
  EndingNone,
  EndingBitbase,
  EndingNoPawns,
  EndingBishopKnight,  // bishop and knight against the bare king
  EndingKpk,
  EndingQueenPawn,
  EndingMinorPawn,
  EndingRookPawn,
  EndingPawnUp,
  EndingWrongBishop,
};

// A recogniser's answer, White's view. A draw is reported through drawFlag,
// a scale through the scale argument of recogniseEnding.
struct EndingVerdict {
  EndingRule rule = EndingNone;
  bool replaces = false;    // `term` is the whole positional part
  int32_t term = 0;         // to the material-and-tempo sum
  int32_t pawnTerm = 0;     // to the pawn sum
  bool setsMaterialSum = false;  // `term` is the material-and-tempo sum; the rest stays
};

// Piece weights fixed at the root: outside an ending, or inside one.
struct PieceWeights {
  int32_t trappedKnight;
  int32_t rookSeventhKingSeventh;
  int32_t rookSeventhKingEighth;
  int32_t rooksConnectedFirstRank;
  int32_t rooksDoubledSeventh;
  int32_t rooksDoubledOpenFile;
  int32_t rooksDoubledHalfOpenFile;
};

// ------------------------------------------------------------------ globals

extern PieceWeights pieceWeights;      // pieces.cpp
extern uint8_t rootPatterns[ColorNb];  // patterns.cpp
// The root search turns this on to let the evaluation ask the bitbases.
extern bool bitbaseProbeInEval;        // endgame.cpp
// Bitbase answers the evaluation used; the search reports them with its own.
extern uint64_t evalBitbaseHits;       // endgame.cpp

// ---------------------------------------------------------------- functions

// Piece activity: per piece, then the late terms.
void preparePieceWeights();
// Whether `color` has a bishop on squares of this colour (1 dark, 0 light).
bool hasBishopOnColour(const Position& pos, int color, int dark);
int32_t evaluateKnight(const EvalInfo& info, int color, int sq);
int32_t evaluateBishop(const EvalInfo& info, int color, int sq);
int32_t evaluateRook(const EvalInfo& info, int color, int sq);
int32_t evaluateQueen(const EvalInfo& info, int color, int sq);
int32_t evaluateCentreControl(const EvalInfo& info);
int32_t evaluateKnightControl(const EvalInfo& info);
int32_t evaluateBishopMobility(const EvalInfo& info);
// The bishops' mobility is cached by square and pawns; emptied with the
// hash tables.
void clearBishopCache();

// Set-ups found at the root and what the nodes make of them; the root
// step also makes the pawn-table changes of Prefer Open Positions.
void prepareRootPatterns(const Position& pos);
int32_t evaluateRootPatterns(const EvalInfo& info);

// Endgame recognisers, run in ending mode, the first that answers wins. May
// set drawFlag (the result is then 0), combine a factor into scale by
// scaleCombine, or give terms.
EndingVerdict recogniseEnding(const EvalInfo& info, int& drawFlag, int& scale);
