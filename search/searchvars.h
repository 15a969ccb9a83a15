// Per-search values: set by the root search at the start of every search
// (and of every iteration), read by the main and the quiescence search.
#pragma once

#include <cstdint>

#include "board/capturescore.h"
#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr int32_t MateScore = 30000;
constexpr int32_t MateBound = 29000;     // beyond this a score is a mate
constexpr int32_t NotCovered = 30001;    // a database probe without an answer
constexpr int32_t DepthMax = 99;

// Search bits of PlyState::flags, above the board's bits.
constexpr uint32_t FlagMateThreat = 0x800;
constexpr uint32_t FlagExpectFailLow = 0x1000;
constexpr uint32_t FlagExpectFailHigh = 0x2000;
constexpr uint32_t FlagSingular = 0x4000;
constexpr uint32_t SearchFlags =
    FlagMateThreat | FlagExpectFailLow | FlagExpectFailHigh | FlagSingular;

// Node types.
constexpr int PvNode = 0;
constexpr int CutNode = 1;
constexpr int AllNode = -1;


// ------------------------------------------------------------------ records

struct SearchVars {
  uint64_t nodes;
  uint64_t nextPoll;
  int64_t startTime;         // tick at search start
  bool scoreStable;
  int rootSide;
  int32_t rootMaterialDiff;  // root side's material minus the other's
  bool rootPawnEnding;       // neither side had a piece at the root

  // Set per iteration.
  int iterationDepth;
  int extensionCeiling;
  int singularPlyLimit;      // S
  int r4Depth;
  int multiCutR4Depth;

  // Switches fixed at search start.
  int drawShift;             // 3, or 7 with reduced material
  bool nullMoveOn;
  bool futilityOn;
  int futilityDepth;         // F
  bool multiCutOn;
  int hangingPly;            // H
  bool lateMoveReductionOn;
  bool moveCountPruningOn;   // Forward Pruning and the reducing styles both allow it
  bool singularOn;
  int checkExtensionPly;     // P
  bool pawnEndingExtensions;
  bool quiescenceChecks;     // "Combinations" lets the quiescence search try checks
  bool windowNarrowing;
  bool useTable;
  int bitbaseLimit;
  int bitbaseQuiesceLimit;
  int bitbaseWindow;
  int tablebaseLimit;
  int tablebaseWindow;

  // Nesting of side searches.
  int nullSearches;
  int singularTests;
  int iidSearches;

  // What the selective devices did this search; the tests of the options
  // that switch them off read these.
  uint64_t moveCountPrunes;
  uint64_t reductions;

  uint64_t tablebaseHits;
  uint64_t bitbaseHits;
  int64_t tablebaseTimeUs;     // spent in tablebase probes this search
  int32_t rootTablebaseValue;  // the tables' score of the root, or 30001
};

// ------------------------------------------------------------------ globals

extern SearchVars sv;  // search.cpp

// ---------------------------------------------------------------- functions

inline bool sideSearchActive() { return sv.nullSearches > 0 || sv.iidSearches > 0; }
inline bool isMateScore(int32_t s) { return s > MateBound || s < -MateBound; }
