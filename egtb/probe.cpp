#include "egtb/probe.h"

#include "board/position.h"
#include "board/types.h"
#include "egtb/tablebase.h"

namespace {

// Engine kind to the tables' group: pawn 1, knight 2, bishop 3, rook 4,
// queen 5.
constexpr int32_t GroupOfKind[8] = {0, 0, 1, 2, 0, 3, 4, 5};

}  // namespace

bool probeTablebaseDistance(const Position& pos, const PlyState& ps, int32_t& s) {
  // The tables know nothing of castling.
  if (ps.pieceTotal > 6 || (ps.flags & CastleAll)) return false;
  int32_t counts[10] = {};
  int32_t squares[ColorNb][24] = {};
  for (int c = 0; c < ColorNb; ++c) {
    const uint8_t* list = pieceList(pos, c);
    squares[c][0] = list[0] - 1;
    for (const uint8_t* s = list + 1; *s; ++s) {
      if (*s == SlotRemoved) continue;
      const int32_t group = GroupOfKind[kindOf(pos.board[*s])];
      if (group == 0) return false;
      int32_t& count = counts[5 * c + group - 1];
      if (count == 4) return false;
      squares[c][4 * group + count++] = *s - 1;
    }
  }
  const int ep = epSquare(ps.flags);
  return TBProbeList(counts, squares[White], squares[Black], ps.side, ep ? ep - 1 : 0, &s) == 1;
}

int32_t probeTablebases(const Position& pos, const PlyState& ps) {
  int32_t s = 0;
  if (!probeTablebaseDistance(pos, ps, s)) return DatabaseNotCovered;
  // The +1 makes a mate in s come out exact in the search's ply count.
  if (s > 0) return 2 * (15000 - s) + 1;
  if (s < 0) return 2 * (-15001 - s);
  return 0;
}
