#include "egtb/probe.h"

#include "board/position.h"
#include "board/types.h"
#include "egtb/bitbase/datasets.h"
#include "egtb/tablebase.h"

namespace {

// Engine kind to the tables' group: pawn 1, knight 2, bishop 3, rook 4,
// queen 5.
constexpr int32_t GroupOfKind[8] = {0, 0, 1, 2, 0, 3, 4, 5};

// Engine piece code to the bitbases' code.
constexpr int32_t BitbaseCodeOf[PieceNb] = {0, 1, 6, 5, 0, 4, 3, 2, 0, 7, 12, 11, 0, 10, 9, 8};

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

int32_t bitbasePieceLimit() { return GetMaxNumberOfPiecesLoaded(); }

int32_t probeBitbases(const Position& pos, const PlyState& ps) {
  const int32_t limit = GetMaxNumberOfPiecesLoaded();
  // The bitbases know nothing of castling either.
  if (ps.pieceTotal > limit || (ps.flags & CastleAll)) return DatabaseNotCovered;
  int32_t king[ColorNb] = {}, code[BitbaseExtraMax] = {}, square[BitbaseExtraMax] = {};
  int32_t counted = 2, n = 0;
  for (int s = 1; s < SquareNb; ++s) {
    const int piece = pos.board[s];
    if (piece == Empty) continue;
    if (kindOf(piece) == King) {
      king[colorOf(piece)] = s - 1;
      continue;
    }
    if (counted >= limit || n == BitbaseExtraMax) return DatabaseNotCovered;
    ++counted;
    code[n] = BitbaseCodeOf[piece];
    square[n++] = s - 1;
  }
  // En passant only when a pawn of the side to move stands beside the one
  // that has just stepped past the target.
  int32_t ep = epSquare(ps.flags);
  if (ep) {
    const int stepped = ps.side == White ? ep - 8 : ep + 8;
    const int pawn = makePiece(ps.side, Pawn);
    const bool beside = (fileIndex(stepped) > 0 && pos.board[stepped - 1] == pawn) ||
                        (fileIndex(stepped) < 7 && pos.board[stepped + 1] == pawn);
    ep = beside ? ep - 1 : 0;
  }
  const int32_t v = Probe6(king[White], king[Black], ps.side == White, ep, code[0], square[0],
                           code[1], square[1], code[2], square[2], code[3], square[3]);
  return v == BitbaseWin    ? BitbaseWinScore
         : v == BitbaseDraw ? 0
         : v == BitbaseLoss ? -BitbaseWinScore
                            : DatabaseNotCovered;
}
