/*
 * Shared helpers for board tests that work on the global position. setupFen and setupStart load a
 * game and prepare the root PlyState. The other helpers take that state to list generated or legal
 * moves, turn moves into text and find a move by its text. boardImage maps squares under the
 * board's symmetries.
 */
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/setup.h"
#include "eval/prepare.h"
#include "eval/root.h"

PlyState& setupFen(const std::string& fen, bool c960) {
  chess960 = c960;
  // parseFen gets the FEN with a blank appended and must return 1. A rejected or unsearchable
  // setup is recorded as a failure, but the set-up still goes on.
  std::string text = fen + " ";
  EXPECT_EQ(parseFen(text.c_str()), 1) << fen;
  EXPECT_TRUE(isSearchableSetup()) << fen;
  newGame();
  loadSearchBoard(position);
  return prepareRoot(position);
}

PlyState& setupStart() {
  chess960 = 0;
  setStartPosition();
  newGame();
  loadSearchBoard(position);
  return prepareRoot(position);
}

// The lists are cleared and the generation count zeroed first, so moves from an earlier call on
// the same ply never show up. Each list is read up to its end or the first entry scored
// ScoreSentinel, tactical moves before quiet ones.
std::vector<Move> generated(PlyState& ps, int mode, bool allPromotions) {
  clearMoveLists(ps);
  ps.movesGenerated = 0;
  generateMoves(position, ps, mode, allPromotions);
  std::vector<Move> moves;
  for (MoveEntry* e = ps.tacticalBegin; e < ps.tacticalEnd && e->score != ScoreSentinel; ++e)
    moves.push_back(e->move);
  for (MoveEntry* e = ps.quietBegin; e < ps.quietEnd && e->score != ScoreSentinel; ++e)
    moves.push_back(e->move);
  return moves;
}

std::vector<Move> legalMoves(PlyState& ps) {
  Move moves[MovesPerPly];
  return std::vector<Move>(moves, moves + generateLegalMoves(position, ps, moves));
}

std::string uci(Move m) {
  char buf[16];
  formatMoveUci(m, buf);
  // The text starts at the buffer's second character; the first character that formatMoveUci
  // writes is left out.
  return std::string(buf + 1);
}

std::vector<std::string> uci(const std::vector<Move>& moves) {
  std::vector<std::string> texts;
  for (Move m : moves) texts.push_back(uci(m));
  return texts;
}

Move findMove(PlyState& ps, const std::string& text) {
  for (Move m : legalMoves(ps))
    if (uci(m) == text) return m;
  ADD_FAILURE() << "no legal move " << text;
  // A missing move is a non-fatal failure, so the test goes on with move 0.
  return 0;
}

// Example: symmetry 5 turns the files and then swaps. s = 1 (b1) becomes file 6, rank 0, which the
// swap turns into file 0, rank 6: square 48 (a7).
int boardImage(int symmetry, int s) {
  int f = s & 7, r = s >> 3;
  if (symmetry & 1) f = 7 - f;
  if (symmetry & 2) r = 7 - r;
  if (symmetry & 4) std::swap(f, r);
  return f + 8 * r;
}
