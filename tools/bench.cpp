/*
 * Runs a fixed list of positions through the search and reports how many nodes were visited and
 * how fast. Each FEN is set up, loaded into the search board and searched to one depth with output
 * muted, and only the think call is timed. Options, hash size and tables are reset before the
 * searches so that the node count depends only on the depth and the engine's code. With the fens
 * flag it prints the positions instead and stops.
 */
#include "tools/tools.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "board/game.h"
#include "board/position.h"
#include "board/setup.h"
#include "hash/hashtable.h"
#include "platform/clock.h"
#include "search/searchvars.h"
#include "search/think.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/output.h"
#include "services/startup.h"
#include "tools/args.h"

namespace {

// Depth 10 is used when no number is given, and the accepted range runs from 1 to BenchDepthMax.
constexpr int BenchDepthDefault = 10;
constexpr int BenchDepthMax = 99;
// A fixed hash size keeps the count from depending on the user's own setting.
constexpr int BenchHashMB = 16;

// Openings, middlegames with tactics, and endgames of every kind.
constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqk2r/ppp1bppp/4pn2/3p4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 4 5",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 3 8",
    "r2q1rk1/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1NN1/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2QK2R w KQkq - 0 1",
    "4r1k1/p1qr1p2/2pb1Bp1/1p5p/3P1n1R/1B3P2/PP3PK1/2Q4R w - - 0 1",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1",
    "2r3k1/pp4rp/1q1p2pQ/1N2p1PR/2nNP3/5P2/PPP5/2K4R b - - 0 1",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 1",
    "3r1rk1/1p3pp1/p1nqp2p/3p4/P2P4/1BN1PQ2/1P3PPP/R4RK1 w - - 0 1",
    "r4rk1/pp1n1ppp/2p1pn2/q7/2BP4/P1N1PQ2/1P3PPP/R4RK1 w - - 0 13",
    "2kr3r/pp1q1ppp/5n2/1Nb5/2Pp1B2/7Q/P4PPP/1R3RK1 w - - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "8/8/8/4k3/8/8/2P5/2K5 w - - 0 1",
    "8/8/1p6/p1p2k2/P1P5/1P3K2/8/8 w - - 0 1",
    "8/3k4/8/8/8/4B3/3N4/4K3 w - - 0 1",
    "8/8/4k3/8/2R5/8/4K3/3r4 w - - 0 1",
    "8/6k1/8/8/2Q5/8/5K2/2q5 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/5kp1/8/6K1/8/8 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/pp3k2/2p5/3p1p2/3P1P2/2P3K1/PP6/8 w - - 0 1",
    "2r5/3k4/8/8/3K4/8/4R3/8 w - - 0 1",
    "8/5pk1/6p1/3B4/8/6PP/5P2/6K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/1R3PPP/6K1 w - - 0 1",
    "1k6/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "8/8/8/8/8/2k5/2p5/2K5 b - - 0 1",
};

}  // namespace

// Gives other code read access to the same list the bench searches.
std::span<const char* const> benchPositions() { return BenchPositions; }

int runBench(int argc, const char* const* argv) {
  ToolArgs args = toolArgs(argc, argv);
  // "bench fens" lists the positions, for measuring other engines on them.
  if (takeFlag(args, "fens")) {
    for (const char* fen : BenchPositions) std::printf("%s\n", fen);
    return 0;
  }
  int depth = BenchDepthDefault;
  // Either nothing follows the command, or exactly one number in range. "bench 12" sets depth 12,
  // while "bench 12 x" or "bench 0" prints usage.
  if (!args.items.empty() && (!takeNumber(args, 1, BenchDepthMax, depth) || !args.items.empty())) {
    std::fprintf(stderr, "usage: quenwald bench [DEPTH | fens] (DEPTH 1 to 99)\n");
    return 2;
  }
  initEngine();
  // Nothing from the working folder or earlier searches may change the count.
  engineOptions.ownBook = 0;
  engineOptions.positionLearning = 0;
  engineOptions.multiPV = 1;
  setHashSize(BenchHashMB);
  uint64_t total = 0;
  // Only the searches are timed, as a GUI times an engine from "go" to
  // "bestmove": emptying 16 MB of tables per position is not search.
  int64_t elapsed = 0;
  for (const char* fen : BenchPositions) {
    // Emptied before each position so that no search finds entries left by the one before.
    clearHashTables();
    chess960 = 0;
    // The trailing blank matches the FEN text form the tools use, where each word is followed by
    // one blank.
    if (!setGameFromFen(std::string(fen) + " ")) {
      std::fprintf(stderr, "quenwald: bench position refused: %s\n", fen);
      return 2;
    }
    loadSearchBoard(position);
    setLevel(LevelDepth, depth);
    // Limits are reset to their defaults for each search, alongside the depth level set just
    // above.
    searchLimits = SearchLimits{};
    // The state is set to thinking before think and back to idle after it, around each search.
    searchControl.searchState = SearchThinking;
    engineSide = sideToMove();
    // The search's own lines would drown the summary.
    setOutputMuted(true);
    const int64_t start = tickMs();
    think(position);
    elapsed += tickMs() - start;
    setOutputMuted(false);
    searchControl.searchState = SearchIdle;
    total += sv.nodes;
  }
  std::printf("Positions: %zu\nDepth: %d\nTime: %" PRId64 " ms\nNodes: %" PRIu64
              "\nNodes/second: %" PRIu64 "\n",
              std::size(BenchPositions), depth, elapsed, total,
              total * 1000 / uint64_t(elapsed > 0 ? elapsed : 1));
  std::fflush(stdout);
  return 0;
}
