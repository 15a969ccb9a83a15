// `quenwald perft`: node counts of public test positions through the
// command line, divide output, and refusal of bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

namespace {

// The same board appears again, word by word, in the KiwipeteAsWords case below, so a change here
// must be mirrored there.
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The number after "Nodes searched: ", or -1.
int64_t nodesOf(const std::string& out) {
  // The first line that begins with "Nodes searched: " wins, and 16 is that prefix's length, so
  // substr(16) keeps only the number. A text that is not a number makes std::stoll throw out of
  // the test. The -1 fallback matches no expected count, because every count here is at least 1,
  // so a missing summary fails the comparison.
  for (const std::string& line : outputLines(out))
    if (line.rfind("Nodes searched: ", 0) == 0) return std::stoll(line.substr(16));
  return -1;
}

// name labels the test and its failure output; args are the command-line words after the binary,
// and nodes is the expected total.
struct PerftCase {
  const char* name;
  std::vector<std::string> args;
  int64_t nodes;
};

// Each entry becomes one CountsNodes test named after `name`, so names must be unique and contain
// only letters, digits and underscores. Chess960StandardSetup expects 8902, the same as
// StartDepth3, because the flag must not change the count of an ordinary position.
const PerftCase PerftCases[] = {
    {"StartDepth3", {"perft", "3"}, 8902},
    {"StartDepth0", {"perft", "0"}, 1},
    {"KiwipeteDepth2", {"perft", "2", Kiwipete}, 2039},
    // The FEN may also come as separate words.
    {"KiwipeteAsWords",
     {"perft", "2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-",
      "0", "1"},
     2039},
    {"EnPassantAndChecks", {"perft", "3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}, 2812},
    {"PromotionsAndCastling",
     {"perft", "2", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}, 264},
    {"Chess960Castling",
     {"perft", "3", "--chess960", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"},
     12189},
    {"Chess960StandardSetup",
     {"perft", "3", "--chess960", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"}, 8902},
    // X-FEN: KQkq names the corner rooks, both castlings count.
    {"Chess960XFen", {"perft", "1", "--chess960", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"}, 26},
};

// With this, gtest prints only the case name in failure messages, not the raw bytes of the struct.
void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.name; }

class PerftCliTest : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftCliTest, CountsNodes) {
  // stdin stays empty, because perft runs from the command-line arguments alone.
  SessionResult r = runSession(GetParam().args, "");
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nodesOf(r.out), GetParam().nodes) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftCliTest, testing::ValuesIn(PerftCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PerftCliTest, DivideListsEachRootMoveAndTheirSum) {
  // The trailing "divide" word comes after the whole FEN.
  SessionResult r = runSession({"perft", "2", Kiwipete, "divide"}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  int moves = 0;
  int64_t sum = 0;
  bool castles = false;
  for (const std::string& line : outputLines(r.out)) {
    // Divide lines have the form "move: count" until the first blank line, so breaking there keeps
    // the summary lines out of the move count and the sum.
    if (line.empty()) break;  // the summary follows
    size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    ++moves;
    sum += std::stoll(line.substr(colon + 2));
    // e1g1 is how White's short castling is written outside Chess960.
    castles = castles || line.substr(0, colon) == "e1g1";
  }
  // Kiwipete has 48 root moves, and their subtotals must add up to the same 2039 as the summary
  // line.
  EXPECT_EQ(moves, 48);
  EXPECT_EQ(sum, 2039);
  EXPECT_TRUE(castles) << r.out;
  EXPECT_EQ(nodesOf(r.out), 2039);
}

TEST(PerftCliTest, Chess960DivideWritesCastlingAsKingTakesRook) {
  // Castling with the g1 rook is White's only move.
  SessionResult r =
      runSession({"perft", "1", "--chess960", "k3r3/8/8/8/8/6p1/6P1/5KRB w G - 0 1", "divide"}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = outputLines(r.out);
  // In Chess960 notation the castling move goes from the king's square to the rook's square (f1 to
  // g1), not to the king's destination.
  EXPECT_EQ(lines[0], "f1g1: 1") << r.out;
  EXPECT_EQ(nodesOf(r.out), 1);
}

// Each argument list must make the binary exit with status 2, print nothing on stdout and print
// something on stderr. The lists cover: no depth, a non-number, a negative depth, trailing junk, a
// refused depth, a bad piece letter and a missing king.
const std::vector<std::string> BadArguments[] = {
    {"perft"},
    {"perft", "x"},
    {"perft", "-1"},
    {"perft", "3x"},
    {"perft", "99"},
    {"perft", "2", "rnbqkbnr/pppp?ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"perft", "2", "8/8/8/8/8/8/8/K7 w - - 0 1"},
};

class PerftBadArgumentsTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PerftBadArgumentsTest, ExitTwoWithAMessageOnStandardError) {
  SessionResult r = runSession(GetParam(), "");
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

// No name generator is given, so the instances are numbered by their position in BadArguments.
INSTANTIATE_TEST_SUITE_P(Arguments, PerftBadArgumentsTest, testing::ValuesIn(BadArguments));

}  // namespace
