/*
 * Reduces generated moves to legal ones by making and unmaking each. It also matches a move read
 * from text against that list to recover the full move word.
 */
#include "board/legalmoves.h"

#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"

namespace {

int keepLegal(Position& pos, PlyState& ps, const MoveEntry* begin, const MoveEntry* end,
              Move* out) {
  int n = 0;
  // An entry scored ScoreSentinel ends a list early. makeMove reads the move from ps.move and
  // returns null for a rejected move.
  for (const MoveEntry* e = begin; e < end && e->score != ScoreSentinel; ++e) {
    ps.move = e->move;
    if (makeMove(pos, ps)) {
      unmakeMove(pos, ps);
      out[n++] = e->move;
    }
  }
  return n;
}

}  // namespace

int generateLegalMoves(Position& pos, PlyState& ps, Move* out) {
  // The generator holds back the hash and pick moves; here nothing may be.
  ps.hashMove = MoveNone;
  ps.pickMove = MoveNone;
  clearMoveLists(ps);
  generateMoves(pos, ps, GenAll, true);
  int n = keepLegal(pos, ps, ps.tacticalBegin, ps.tacticalEnd, out);
  n += keepLegal(pos, ps, ps.quietBegin, ps.quietEnd, out + n);
  ps.move = MoveNone;
  return n;
}

Move legalGameMove(Position& pos, Move m) {
  loadSearchBoard(pos);
  PlyState& root = prepareRootBoard(pos);
  Move legal[MovesPerPly];
  const int n = generateLegalMoves(pos, root, legal);
  // Bits outside this mask are taken from the generated move, so the result carries what the text
  // could not give.
  const Move identity = 0x3FFF | (15u << 14) | MoveCastling;  // from, to, promotion, castling
  for (int i = 0; i < n; ++i)
    if ((legal[i] & identity) == (m & identity)) return legal[i];
  return 0;
}
