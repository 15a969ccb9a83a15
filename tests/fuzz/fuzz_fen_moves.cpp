// Fuzz target for the FEN reader, the move-text reader and, on whatever
// searchable position comes out, generation and make/unmake checked
// against from-scratch builds.
//
// Input: byte 0 selects Chess960; the rest up to the first '|' is the FEN
// text, the rest are move words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/setup.h"
#include "board/validate.h"
#include "eval/prepare.h"
#include "eval/root.h"

namespace {

void walk(PlyState& ps, int depth) {
  clearMoveLists(ps);
  generateMoves(position, ps, GenAll, true);
  for (MoveEntry* list : {ps.tacticalBegin, ps.quietBegin})
    for (MoveEntry* e = list; e->score != ScoreSentinel; ++e) {
      ps.move = e->move;
      PlyState* child = makeMove(position, ps);
      if (!child) continue;
      if (!positionIsConsistent(position, *child)) std::abort();
      if (depth > 1) walk(*child, depth - 1);
      unmakeMove(position, ps);
      if (!positionIsConsistent(position, ps)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  chess960 = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t bar = text.find('|');
  std::string fen = text.substr(0, bar) + " ";
  std::string moves = bar == std::string::npos ? "" : text.substr(bar + 1);
  if (fen.find('\0') != std::string::npos) return 0;  // the command line never holds NUL

  if (!parseFen(fen.c_str()) || !isSearchableSetup()) return 0;
  newGame();
  size_t pos = 0;
  while (pos < moves.size()) {
    size_t end = moves.find(' ', pos);
    if (end == std::string::npos) end = moves.size();
    std::string word = moves.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty() || word.find('\0') != std::string::npos) continue;
    Move m = legalGameMove(position, parseMoveText(word.c_str(), sideToMove()));
    if (m) applyGameMove(m);
    char buf[16];
    formatMoveUci(m, buf);
    formatMoveLong(m, buf);
  }
  loadSearchBoard(position);
  PlyState& root = prepareRoot(position);
  if (!positionIsConsistent(position, root)) std::abort();
  walk(root, 2);
  return 0;
}
