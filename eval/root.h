// The values fixed at the root of every search, which the whole evaluation
// reads: the game stage, the lazy width, the root's pawn counts, the stamps.
// prepareEvaluation fills them.
#pragma once

#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- constants

// gameStage bits. Exactly one of opening, middlegame, ending, white bare and
// black bare is set; pawn ending may be added.
constexpr int StageOpening = 0x01;
constexpr int StageMiddlegame = 0x02;
constexpr int StageEnding = 0x04;
constexpr int StagePawnEnding = 0x10;
constexpr int StageWhiteBare = 0x20;
constexpr int StageBlackBare = 0x40;
constexpr int StageEndingMask = StageEnding | StageWhiteBare | StageBlackBare;

constexpr int BaseLazyWidth = 40;
constexpr int BishopPairBase = 28;
// Root pawn counts are not kept when either side has this many or fewer.
constexpr int RootPawnsMin = 5;
constexpr int32_t RootPawnsNone = -1;

// ------------------------------------------------------------------ globals

extern int gameStage;                                // root.cpp
extern int32_t lazyWidth;                            // root.cpp
extern int32_t bishopPairValue;                      // root.cpp
extern int32_t rootPawnCount[ColorNb];               // root.cpp; RootPawnsNone or the count
extern uint32_t evalStamp;                           // root.cpp; low 16 bits used
extern uint32_t searchStamp;                         // root.cpp
// What the pawn entries are built from (root stage, passer tables, centre
// preference): they outlive root changes that leave these alone.
extern uint32_t pawnStamp;                           // root.cpp; low 16 bits used
// Set by the style values from Draw Score: what a draw is worth to each side.
extern int32_t contempt[ColorNb];                    // root.cpp
