/*
 * Checks the incrementally updated Position and ply record against a fresh build of the same
 * board. It copies the board into a scratch Position, reruns buildPieceLists and buildAttacks
 * there, recomputes both keys, and compares part by part, stopping at the first mismatch and
 * naming it through fail. Piece lists and attacker lists are compared as sorted sets.
 */
#include "board/validate.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "board/setup.h"
#include "board/zobrist.h"

namespace {

// Attacker order may differ after incremental updates, so counts must match first and then sorted
// copies are compared; counts are expected not to exceed AttackersMax.
bool sameEntry(const AttackEntry& a, const AttackEntry& b) {
  if (a.count != b.count || a.sliderCount != b.sliderCount) return false;
  uint8_t x[AttackersMax], y[AttackersMax];
  std::copy_n(a.attackers, a.count, x);
  std::copy_n(b.attackers, b.count, y);
  std::sort(x, x + a.count);
  std::sort(y, y + b.count);
  return std::equal(x, x + a.count, y);
}

bool fail(const char** why, const char* what) {
  if (why) *why = what;
  return false;
}

}  // namespace

bool positionIsConsistent(const Position& pos, const PlyState& ps, const char** why) {
  // The scratch copy is large; keep it off the stack.
  static std::unique_ptr<Position> scratch(new Position);
  Position& s = *scratch;
  std::memcpy(s.board, pos.board, sizeof s.board);
  buildPieceLists(s);
  buildAttacks(s);

  uint32_t key[2], pawnKey[2];
  computeKeys(pos.board, key);
  computePawnKeys(pos.board, pawnKey);
  if (key[0] != ps.key[0] || key[1] != ps.key[1]) return fail(why, "keys");
  if (pawnKey[0] != ps.pawnKey[0] || pawnKey[1] != ps.pawnKey[1]) return fail(why, "pawn keys");
  if (pos.board[0] != OffBoard) return fail(why, "sentinel");
  if (pos.occupied != s.occupied) return fail(why, "occupancy");
  if (std::memcmp(pos.pieceCount, s.pieceCount, sizeof s.pieceCount))
    return fail(why, "piece counts");

  for (int c = 0; c < ColorNb; ++c) {
    if (kingSquare(pos, c) != kingSquare(s, c)) return fail(why, "king square");
    uint8_t a[ListSize], b[ListSize];
    int na = 0, nb = 0;
    for (const uint8_t* q = pieceList(pos, c); *q; ++q) {
      // Reaching ListSize - 1 entries with no zero means the terminator is missing; stopping here
      // keeps the walk inside the list.
      if (na == ListSize - 1) return fail(why, "piece list unterminated");
      if (*q == SlotRemoved) continue;
      // squareSlot must lead each live square back to the slot that holds it.
      if (pos.listSquares[pos.squareSlot[*q]] != *q) return fail(why, "square slot");
      a[na++] = *q;
    }
    for (const uint8_t* q = pieceList(s, c); *q; ++q) b[nb++] = *q;
    std::sort(a, a + na);
    std::sort(b, b + nb);
    if (na != nb || !std::equal(a, a + na, b)) return fail(why, "piece list squares");
    for (int sq = 1; sq < SquareNb; ++sq)
      if (!sameEntry(pos.attacks[c][sq], s.attacks[c][sq])) return fail(why, "attack table");
  }

  // Every live type-list slot holds a piece of that code.
  for (int code = 0; code < PieceNb; ++code) {
    const TypeList& tl = pos.typeList[code];
    int live = 0;
    for (int i = 0; i < tl.count; ++i) {
      uint8_t sq = pos.listSquares[tl.slots[i]];
      if (sq == SlotRemoved) continue;
      if (pos.board[sq] != code) return fail(why, "type list");
      ++live;
    }
    // Codes with no type-list entries, such as pawns and kings, skip the end and count checks.
    if (tl.count && tl.slots[tl.count] != SlotNone) return fail(why, "type list end");
    if (tl.count && live != pos.pieceCount[code]) return fail(why, "type list count");
  }
  return true;
}
