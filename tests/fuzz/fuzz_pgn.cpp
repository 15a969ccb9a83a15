// Fuzz target for the PGN reader and the SAN replay the book builder does:
// every game read is checked against the reader's bounds, set up from its
// FEN tag or the start, and replayed move by move while the moves read.
//
// Input: byte 0 selects Chess960; the rest is the PGN text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "board/game.h"
#include "board/san.h"
#include "board/setup.h"
#include "board/validate.h"
#include "book/pgn.h"

namespace {

// Enough to reach every kind of move; the search board holds no more.
constexpr size_t ReplayPliesMax = 200;

bool isResult(const std::string& s) { return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*"; }

void checkBounds(const PgnGame& g, uint64_t previous, size_t size) {
  if (g.moves.size() > PgnMovesMax || g.tags.size() > PgnTagsMax) std::abort();
  for (const std::string& m : g.moves)
    if (m.empty() || m.size() > PgnTokenMax) std::abort();
  for (const PgnTag& t : g.tags)
    if (t.name.empty() || t.name.size() > PgnTagNameMax || t.value.size() > PgnTagValueMax)
      std::abort();
  if (!isResult(g.result) || g.offset < previous || g.offset > size) std::abort();
}

void replay(const PgnGame& g) {
  std::string fen;
  if (const std::string* tag = findPgnTag(g, "FEN")) {
    for (char ch : *tag) fen += ch == '\t' ? ' ' : ch;
    if (!setGameFromFen(fen + " ")) return;
  } else {
    setStartPosition();
    newGame();
  }
  for (size_t ply = 0; ply < g.moves.size() && ply < ReplayPliesMax; ++ply) {
    loadSearchBoard(position);
    PlyState& root = prepareRootBoard(position);
    if (!positionIsConsistent(position, root)) std::abort();
    const Move m = parseSan(position, root, g.moves[ply]);
    if (!m) return;
    applyGameMove(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  chess960 = data[0] & 1;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  PgnReader reader = makePgnReader(in);
  PgnGame g;
  uint64_t offset = 0;
  while (readPgnGame(reader, g)) {
    checkBounds(g, offset, size - 1);
    offset = g.offset;
    if (g.broken.empty()) replay(g);
  }
  if (reader.offset != size - 1) std::abort();  // every byte read
  return 0;
}
