/*
 * Counts the leaf positions of the legal-move tree to a given depth, from a FEN or the start
 * position. It can also list the count under each root move, and it reports the time and the nodes
 * per second.
 */
#include "tools/tools.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/setup.h"
#include "platform/clock.h"
#include "services/output.h"
#include "tools/args.h"

namespace {

constexpr int PerftDepthMax = 30;

struct PerftRequest {
  int depth;
  bool divide;
  bool chess960;
  std::string fen;  // FEN words each followed by a blank; empty: start position
};

// The FEN may come as one quoted argument or as separate words.
bool parseRequest(int argc, const char* const* argv, PerftRequest& req) {
  ToolArgs args = toolWords(argc, argv);
  // The depth must be the first word and divide is recognised only as the last, so "perft 4 FEN
  // divide" works, while a divide in the middle stays in the FEN.
  if (!takeNumber(args, 0, PerftDepthMax, req.depth)) return false;
  req.divide = takeLastWord(args, "divide");
  req.chess960 = takeFlag(args, "--chess960");
  req.fen = fenText(args);
  return true;
}

uint64_t divide(PlyState& root, int depth) {
  Move moves[MovesPerPly];
  int n = generateLegalMoves(position, root, moves);
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    root.move = moves[i];
    PlyState* child = makeMove(position, root);
    assert(child);  // the list holds only moves make accepted
    // Each move's subtree is counted one ply shallower, and the move is undone before the next one
    // is made.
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
  if (!setupToolPosition(req.fen)) return 2;
  PlyState& root = prepareRootBoard(position);

  int64_t start = tickMs();
  // A divide request at depth 0 falls through to plain perft, so the per-move listing needs a
  // depth of 1 or more.
  uint64_t nodes = req.divide && req.depth > 0 ? divide(root, req.depth)
                                                : perft(position, root, req.depth);
  int64_t elapsed = tickMs() - start;
  uint64_t nps = nodes * 1000 / uint64_t(elapsed > 0 ? elapsed : 1);
  if (req.divide) std::printf("\n");
  std::printf("Nodes searched: %" PRIu64 "\nTime: %" PRId64 " ms\nNodes/second: %" PRIu64 "\n",
              nodes, elapsed, nps);
  std::fflush(stdout);
  return 0;
}
