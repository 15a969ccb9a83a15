/*
 * Orders moves at a node in stages: the two hash moves, good tactical moves, killers, the other
 * quiet moves, then the poor tactical moves. Each list is consumed by repeatedly taking its best
 * remaining entry. Killer and history tables in Position are updated through the helpers here.
 */
#include "search/ordering.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "board/geometry.h"
#include "board/movegen.h"
#include "search/searchvars.h"

Move pickBest(MoveEntry* begin, MoveEntry*& end, int32_t floor) {
  // The list ends in a sentinel entry; taking a move copies the last real entry into its slot and
  // moves the sentinel down one place, so each pick shrinks the list by one.
  MoveEntry* const sentinel = end - 1;
  MoveEntry* best = nullptr;
  int32_t bestScore = floor;
  // Strict comparison: an entry scoring exactly floor is left for a later stage.
  for (MoveEntry* e = begin; e < sentinel; ++e)
    if (e->score > bestScore) best = e, bestScore = e->score;
  if (!best) return 0;
  const Move m = best->move;
  *best = sentinel[-1];
  sentinel[-1].score = ScoreSentinel;
  --end;
  return m;
}

Move pickNext(Position& pos, PlyState& node) {
  for (;;) {
    switch (node.stage) {
      case StageHash:
        node.stage = StageHash2;
        if (node.hashMove && isMoveValid(pos, node.hashMove, node.flags)) return node.hashMove;
        break;
      case StageHash2:
        node.stage = StageGoodTactical;
        if (node.hashMove2 && node.hashMove2 != node.hashMove &&
            isMoveValid(pos, node.hashMove2, node.flags)) {
          // pickMove marks that the second hash move is being tried; the first is returned without
          // it.
          node.pickMove = node.hashMove2;
          return node.hashMove2;
        }
        break;
      case StageGoodTactical:
        if (!(node.generated & GeneratedTactical)) generateMoves(pos, node, GenTactical, true);
        if (Move m = pickBest(node.tacticalBegin, node.tacticalEnd, GoodCaptureFloor)) return m;
        node.stage = StageKillers;
        break;
      case StageKillers:
        if (!(node.generated & GeneratedQuiet)) generateMoves(pos, node, GenQuiet, true);
        if (Move m = pickBest(node.quietBegin, node.quietEnd, KillerFloor)) return m;
        node.stage = StageQuiet;
        break;
      case StageQuiet:
        if (Move m = pickBest(node.quietBegin, node.quietEnd, INT32_MIN)) return m;
        node.stage = StageBadTactical;
        break;
      case StageBadTactical:
        if (Move m = pickBest(node.tacticalBegin, node.tacticalEnd, INT32_MIN)) return m;
        node.stage = StageDone;
        break;
      default:
        return 0;
    }
  }
}

void resetPicker(PlyState& node) {
  clearMoveLists(node);
  node.stage = StageHash;
  node.movesGenerated = 0;
  node.pickMove = 0;
  node.movesTried = 0;
}

void updateKillers(Position& pos, const PlyState& node, Move m) {
  Move* k = pos.killers[node.plyIndex];
  if (m == k[0]) return;
  k[1] = k[0];
  k[0] = m;
}

// Example: depth 3 gives 144 + 256 = 400; from depth 10 on the 2400 cap applies.
int32_t historyBonus(int depth) { return std::min(16 * depth * depth + 128 * (depth - 1), 2400); }

void addHistory(Position& pos, int side, Move m, int32_t amount) {
  int32_t& h = pos.history[side][moveIndex(m)];
  // Example: h = 8000 with amount 2400 becomes 8000 + 2400 - 1171 = 9229; near the bound the
  // subtracted share nearly cancels the bonus.
  h += amount - h * std::abs(amount) / HistoryMax;
}

void ageHistory(Position& pos) {
  for (auto& side : pos.history)
    for (int32_t& h : side) h /= 2;
}
