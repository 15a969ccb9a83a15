/*
 * Runs the perft command-line mode. parseRequest reads the depth, the FEN words, the --chess960
 * switch and a trailing "divide". runPerft then sets the game up from that FEN or the start
 * position and loads the search board. It counts leaf nodes with perft, or with divide, which also
 * prints each legal root move's count, and ends with the total, the milliseconds and nodes per
 * second.
 */
#include "frontend/perft_mode.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "board/game.h"
#include "board/makemove.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/setup.h"
#include "frontend/output.h"
#include "frontend/position_command.h"
#include "frontend/words.h"
#include "platform/clock.h"
#include "board/legalmoves.h"

namespace {

constexpr int PerftDepthMax = 30;

struct PerftRequest {
  int depth;
  bool divide;
  bool chess960;
  std::string fen;  // FEN words each followed by a blank; empty: start position
};

// The FEN may come as one quoted argument or as separate words.
bool parseRequest(int argc, const char* const* args, PerftRequest& req) {
  // The depth must be the first argument and lie in 0..PerftDepthMax; every later argument is
  // split at blanks, so a quoted FEN and separate words give the same list.
  if (argc < 1 || !readNumberWord(args[0], 0, PerftDepthMax, req.depth)) return false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    Words split = splitWords(args[i]);
    for (std::string_view w = nextWord(split); !w.empty(); w = nextWord(split))
      words.emplace_back(w);
  }
  req.divide = !words.empty() && words.back() == "divide";
  if (req.divide) words.pop_back();
  req.chess960 = false;
  for (const std::string& w : words) {
    if (w == "--chess960") {
      req.chess960 = true;
      continue;
    }
    req.fen += w;
    req.fen += ' ';
  }
  return true;
}

// Makes each legal move on the shared position, counts its subtree one ply shorter and unmakes it
// before the next; root.move is cleared at the end so no move is left behind.
uint64_t divide(PlyState& root, int depth) {
  Move moves[MovesPerPly];
  int n = generateLegalMoves(position, root, moves);
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    root.move = moves[i];
    PlyState* child = makeMove(position, root);
    assert(child);  // the list holds only moves make accepted
    uint64_t count = perft(position, *child, depth - 1);
    unmakeMove(position, root);
    std::printf("%s: %" PRIu64 "\n", moveText(moves[i]).c_str(), count);
    total += count;
  }
  root.move = MoveNone;
  return total;
}

}  // namespace

int runPerft(int argc, const char* const* args) {
  PerftRequest req{};
  if (!parseRequest(argc, args, req)) {
    std::fprintf(stderr, "usage: quenwald perft DEPTH [--chess960] [FEN] [divide]"
                         " (DEPTH 0 to %d)\n", PerftDepthMax);
    return 2;
  }
  chess960 = req.chess960 ? 1 : 0;
  if (req.fen.empty()) {
    setStartPosition();
    newGame();
  } else if (!setupFen(req.fen)) {
    std::fprintf(stderr, "quenwald: refused FEN: %s\n", req.fen.c_str());
    return 2;
  }
  loadSearchBoard(position);
  PlyState& root = prepareRoot(position);

  int64_t start = tickMs();
  uint64_t nodes = req.divide && req.depth > 0 ? divide(root, req.depth)
                                                : perft(position, root, req.depth);
  int64_t elapsed = tickMs() - start;
  // A run under one millisecond counts as 1 ms, so 5000 nodes then show as 5000000 nodes per
  // second.
  uint64_t nps = nodes * 1000 / uint64_t(elapsed > 0 ? elapsed : 1);
  if (req.divide) std::printf("\n");
  std::printf("Nodes searched: %" PRIu64 "\nTime: %" PRId64 " ms\nNodes/second: %" PRIu64 "\n",
              nodes, elapsed, nps);
  std::fflush(stdout);
  return 0;
}
