/*
 * Defines the root-fixed evaluation globals, with defaults that hold until prepareEvaluation first
 * runs.
 */
#include "eval/root.h"

int gameStage = StageMiddlegame;
int32_t lazyWidth = BaseLazyWidth;
int32_t bishopPairValue = BishopPairBase;
int32_t rootPawnCount[ColorNb] = {RootPawnsNone, RootPawnsNone};
uint32_t evalStamp;
uint32_t searchStamp;
uint32_t pawnStamp;
int32_t contempt[ColorNb];
