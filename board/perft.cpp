/*
 * Counts the leaves of the legal move tree by generating all moves with all four promotions,
 * making each and recursing. Moves refused by makeMove are skipped.
 */
#include "board/perft.h"

#include <initializer_list>

#include "board/makemove.h"
#include "board/movegen.h"

namespace {

uint64_t countLeaves(Position& pos, PlyState& ps, int depth) {
  clearMoveLists(ps);
  // With no hash or pick move, generateMoves removes nothing from the lists.
  ps.hashMove = ps.pickMove = 0;
  generateMoves(pos, ps, GenAll, true);
  uint64_t nodes = 0;
  for (MoveEntry* list : {ps.tacticalBegin, ps.quietBegin}) {
    for (MoveEntry* e = list; e->score != ScoreSentinel; ++e) {
      ps.move = e->move;
      PlyState* child = makeMove(pos, ps);
      // A refused move changed nothing, so there is nothing to unmake.
      if (!child) continue;
      nodes += depth <= 1 ? 1 : countLeaves(pos, *child, depth - 1);
      unmakeMove(pos, ps);
    }
  }
  return nodes;
}

}  // namespace

uint64_t perft(Position& pos, PlyState& ps, int depth) {
  // Each level uses one more ply record, so depth is capped at the records left: 99 at plyIndex 0.
  // Depth 0 counts the node itself.
  const int room = MaxPly - 1 - ps.plyIndex;
  if (depth > room) depth = room;
  if (depth <= 0) return 1;
  return countLeaves(pos, ps, depth);
}
