// `quenwald eval`: the term-by-term view of the static evaluation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/engine_process.h"

namespace {

// Returns "" when no line starts with the prefix.
std::string lineStartingWith(const std::string& out, const std::string& prefix) {
  for (const std::string& line : outputLines(out))
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

// With no FEN, the start position is evaluated: it must be in the opening stage, with a total of
// 10 for both the side to move and White.
TEST(EvalCliTest, StartPositionIsAnOpeningWorthTheTempo) {
  SessionResult r = runSession({"eval"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(lineStartingWith(r.out, "stage").find("opening"), std::string::npos) << r.out;
  EXPECT_EQ(lineStartingWith(r.out, "total"), "total                10 (side to move), 10 (White)");
}

// King and knight against a bare king, Black to move: it must be a dead draw under the no-pawns
// rule, with a total of 0.
TEST(EvalCliTest, ADeadDrawTotalsZero) {
  SessionResult r = runSession({"eval", "4k3/8/8/8/8/8/8/1N2K3 b - - 0 1"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lineStartingWith(r.out, "dead draw"), "dead draw");
  EXPECT_EQ(lineStartingWith(r.out, "ending rule"), "ending rule      no pawns (draw)");
  EXPECT_EQ(lineStartingWith(r.out, "total"), "total                 0 (side to move), 0 (White)");
}

// The first integer after the row's name.
int rowValue(const std::string& out, const std::string& name) {
  // Rows are indented two spaces. atoi starts right after the name, skips the padding and stops at
  // the first non-digit.
  const std::string line = lineStartingWith(out, "  " + name);
  EXPECT_FALSE(line.empty()) << name << "\n" << out;
  return std::atoi(line.c_str() + 2 + name.size());
}

int partValue(const std::string& line, const std::string& part) {
  const size_t at = line.find(part);
  EXPECT_NE(at, std::string::npos) << part << " in " << line;
  // A missing label is recorded as a failure and read as 0.
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + part.size());
}

// Without a scale factor the rows add up to the positional part, the two
// kings and the board terms to the king-safety row, and the three late
// terms to theirs.
TEST(EvalCliTest, TheRowsAddUpToThePositionalPart) {
  const char* const fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 3 8",
      "2r3k1/pp4rp/1q1p2pQ/1N2p1PR/2nNP3/5P2/PPP5/2K4R b - - 0 1",
      "8/pp3k2/2p5/3p1p2/3P1P2/2P3K1/PP6/8 w - - 0 1",
      "6k1/5p2/6p1/1P6/P7/8/5PPP/6K1 b - - 0 1",
  };
  // Each position, from a middlegame down to pawn endings, runs as its own session.
  for (const char* fen : fens) {
    SessionResult r = runSession({"eval", fen}, "");
    ASSERT_EQ(r.status, 0) << fen;
    ASSERT_EQ(lineStartingWith(r.out, "scale"), "scale            0 (none)") << r.out;
    int sum = 0;
    for (const char* row : {"pawn structure", "passed pawns", "knights", "bishops", "rooks",
                            "queens", "king safety", "material, tempo and patterns",
                            "late terms"})
      sum += rowValue(r.out, row);
    // The row sum is flipped for Black to move before comparing it with the positional part. Rows
    // adding to 30 in a " b " position require a positional part of -30.
    const int sign = std::string(fen).find(" w ") != std::string::npos ? 1 : -1;
    EXPECT_EQ(sign * sum, partValue(lineStartingWith(r.out, "positional part"), "positional part"))
        << r.out;
    const std::string king = lineStartingWith(r.out, "  king safety");
    EXPECT_EQ(rowValue(r.out, "king safety"), partValue(king, "white king ") -
                                                  partValue(king, "black king ") +
                                                  partValue(king, "board "))
        << king;
    const std::string late = lineStartingWith(r.out, "  late terms");
    EXPECT_EQ(rowValue(r.out, "late terms"), partValue(late, "centre ") +
                                                 partValue(late, "knight squares ") +
                                                 partValue(late, "bishop mobility "))
        << late;
  }
}

// A FEN holding only a white king must be refused, with status 2 and "refused FEN" on standard
// error.
TEST(EvalCliTest, ARefusedFenIsStatusTwo) {
  SessionResult r = runSession({"eval", "8/8/8/8/8/8/8/K7 w - - 0 1"}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("refused FEN"), std::string::npos);
}

}  // namespace
