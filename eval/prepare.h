// The per-search preparation: game stage, piece-square tables and every
// weight fixed from the root position and the settings.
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

constexpr int CapturedKindsNb = 256;
constexpr int BaseLazyWidth = 40;
constexpr int BishopPairBase = 28;
// Root pawn counts are not kept when either side has this many or fewer.
constexpr int RootPawnsMin = 5;
constexpr int32_t RootPawnsNone = -1;


// ------------------------------------------------------------------ globals

extern int gameStage;                                // prepare.cpp
extern uint8_t endgameAfterCaptures[CapturedKindsNb];  // prepare.cpp
extern int32_t lazyWidth;                            // prepare.cpp
extern int32_t bishopPairValue;                      // prepare.cpp
extern int32_t rootPawnCount[ColorNb];               // prepare.cpp; RootPawnsNone or the count
extern uint32_t evalStamp;                           // prepare.cpp; low 16 bits used
extern uint32_t searchStamp;                         // prepare.cpp

// ---------------------------------------------------------------- functions

// q: queens per side; majors: rooks and queens on the board; nonPawn: each
// side's material without pawns; minors: knights and bishops on the board.
bool isEndgameMaterial(int queensWhite, int queensBlack, int majors, int nonPawnWhite,
                       int nonPawnBlack, int minors, int pawnsWhite, int pawnsBlack);

// Everything above, pieceSquare and the root's pstScore, from the root
// position and evalSettings. Called at the start of every search.
void prepareEvaluation(const Position& pos, PlyState& root);
