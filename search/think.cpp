#include "search/think.h"

#include "board/setup.h"
#include "board/legalmoves.h"

Move think(Position& pos) {
  PlyState& root = prepareRoot(pos);
  Move moves[MovesPerPly];
  int n = generateLegalMoves(pos, root, moves);
  return n > 0 ? moves[0] : MoveNone;
}
