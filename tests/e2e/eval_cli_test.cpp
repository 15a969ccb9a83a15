// `quenwald eval`: the term-by-term view of the static evaluation.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/engine_process.h"

namespace {

std::string lineStartingWith(const std::string& out, const std::string& prefix) {
  for (const std::string& line : outputLines(out))
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

TEST(EvalCliTest, StartPositionIsAnOpeningWorthTheTempo) {
  SessionResult r = runSession({"eval"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(lineStartingWith(r.out, "stage").find("opening"), std::string::npos) << r.out;
  EXPECT_EQ(lineStartingWith(r.out, "total"), "total                10 (side to move), 10 (White)");
}

TEST(EvalCliTest, ADeadDrawTotalsZero) {
  SessionResult r = runSession({"eval", "4k3/8/8/8/8/8/8/1N2K3 b - - 0 1"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lineStartingWith(r.out, "dead draw"), "dead draw");
  EXPECT_EQ(lineStartingWith(r.out, "total"), "total                 0 (side to move), 0 (White)");
}

TEST(EvalCliTest, ARefusedFenIsStatusTwo) {
  SessionResult r = runSession({"eval", "8/8/8/8/8/8/8/K7 w - - 0 1"}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("refused FEN"), std::string::npos);
}

}  // namespace
