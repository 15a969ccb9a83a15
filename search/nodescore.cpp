/*
 * Gives nodes a score without search: repetition counts over same-side positions, bitbase answers
 * adjusted by ply, and the small skew of repetition draws.
 */
#include "search/nodescore.h"

#include "search/searchvars.h"

int repetitions(const Position& pos, const PlyState& node, int wanted) {
  const uint32_t key = node.key[1];
  int found = 0;
  for (const uint32_t* k = pos.repetitionTop - 4; k >= node.repetitionBase; k -= 2)
    if (*k == key && ++found >= wanted) break;
  return found;
}

int32_t bitbaseScore(const PlyState& node, int32_t v) {
  const int ply = node.plyIndex, us = node.side;
  // A win v = 500 at ply 3 becomes 497, so nearer wins score higher.
  if (v > 0) return v - ply;
  if (v < 0) return v + ply;
  return node.material[us] > node.material[1 - us]   ? 1
         : node.material[us] < node.material[1 - us] ? -1
                                                      : 0;
}

int32_t repetitionScore(const PlyState& node) {
  // Example: ply 12 with drawShift 2 gives 3, negated when the node is in check.
  const int32_t shifted = node.plyIndex >> sv.drawShift;
  if (inCheck(node)) return -shifted;
  if (node.plyIndex > 0 && ((&node)[-1].flags & FlagInCheck)) return shifted;
  return 0;
}
