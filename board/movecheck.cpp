#include "board/movecheck.h"

#include "board/game.h"
#include "board/geometry.h"

namespace {

// Is the line from t to k free, counting `vacated` as empty?
bool lineClearFrom(const uint8_t* board, int t, int k, int vacated) {
  const int step = geo.lineInfo[t][k];
  int s = t + step;
  while (s != k && (!board[s] || s == vacated)) s += step;
  return s == k;
}

bool checksFrom(const Position& pos, int piece, int t, int k, int vacated) {
  if (!(attackVectorAt(k, t) & KindMask[piece])) return false;
  return !isSlider(piece) || lineClearFrom(pos.board, t, k, vacated);
}

}  // namespace

bool givesDirectCheck(const Position& pos, Move m) {
  const int piece = movingPiece(m);
  const int k = kingSquare(pos, 1 - colorOf(piece));
  if (m & MoveCastling) {
    const Move rm = castling.rookMove[2 * colorOf(piece) + (moveTo(m) < moveFrom(m))];
    // The king leaves its square, which may sit between rook and king.
    return checksFrom(pos, movingPiece(rm), moveTo(rm), k, moveFrom(m));
  }
  const int arriving = movePromotion(m) ? movePromotion(m) : piece;
  return checksFrom(pos, arriving, moveTo(m), k, moveFrom(m));
}
