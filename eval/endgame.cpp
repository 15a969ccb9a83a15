// Endgame recognisers. So far: the pawnless endings a lone king cannot lose.
#include "board/types.h"
#include "eval/terms.h"

namespace {

// A bare king against these pieces and no pawns cannot be mated.
bool cannotMate(const Position& pos, const PlyState& ply, int strong) {
  if (ply.phase[strong] < 2) return true;  // at most one minor
  int knights = 0, others = 0, bishopColours = 0;
  for (const uint8_t* s = pieceList(pos, strong) + 1; *s; ++s) {
    if (*s == SlotRemoved) continue;
    const int kind = kindOf(pos.board[*s]);
    if (kind == Knight)
      ++knights;
    else if (kind == Bishop)
      bishopColours |= 1 << Squares.dark[*s];
    else
      ++others;
  }
  if (others) return false;
  if (!bishopColours) return knights < 3;
  return knights == 0 && bishopColours != 3;
}

}  // namespace

EndingVerdict recogniseEnding(const EvalInfo& info, int& drawFlag, int&) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  if (pos.pieceCount[WPawn] + pos.pieceCount[BPawn]) return {};
  for (int bare = White; bare <= Black; ++bare)
    if (ply.material[bare] == 0 && cannotMate(pos, ply, 1 - bare)) {
      drawFlag = 1;
      return {EndingNoPawns};
    }
  return {};
}
