// The record the evaluation hands to every term of one node.
#pragma once

#include "board/position.h"

struct PawnEntry;      // pawns.h
struct PasserScratch;  // passed.h

// The driver's scratch record for one evaluation.
struct EvalInfo {
  const Position* pos;
  PlyState* ply;
  const PawnEntry* pawns;
  PasserScratch* passers;  // filled by the pawn loop, read after it
  int stage;               // gameStage with this node's pawn-ending bit
  bool endingMode;         // the stage is an ending, or captures made it one
  bool endingByCaptures;   // the root was no ending, this node's material is one
};
