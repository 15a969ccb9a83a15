// The command-line tools' shared argument handling: what `bench` accepts
// and refuses, an unknown tool name, and the help and version flags.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

namespace {

const std::vector<std::string> Refused[] = {
    {"bench", "0"}, {"bench", "100"}, {"bench", "x"}, {"bench", "5", "extra"}, {"unknown"},
    {"--helpme"}, {"-v"},
};

class ToolRefusalTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ToolRefusalTest, ExitTwoWithUsageOnStandardError) {
  SessionResult r = runSession(GetParam(), "");
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("usage: quenwald"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Arguments, ToolRefusalTest, testing::ValuesIn(Refused));

// Asked for, help and version go to standard output with status 0; the
// help names every mode.
TEST(HelpAndVersion, AnsweredOnStandardOutput) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  } cases[] = {
      {{"--help"}, {"usage: quenwald", "--version", "perft", "bench", "book", "learn", "tb ",
                    "bitbase"}},
      {{"-h"}, {"usage: quenwald"}},
      {{"--version"}, {"Quenwald 10"}},
  };
  for (const auto& c : cases) {
    SessionResult r = runSession(c.args, "");
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    for (const std::string& text : c.expected)
      EXPECT_NE(r.out.find(text), std::string::npos) << c.args[0] << " lacks " << text;
  }
}

// Other engines are measured on exactly these positions.
TEST(BenchCli, FensListsEveryPositionAsAFullFen) {
  SessionResult r = runSession({"bench", "fens"}, "");
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> lines = outputLines(r.out);
  EXPECT_EQ(lines.size(), 40u);
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string w;
    int count = 0;
    while (words >> w) ++count;
    EXPECT_EQ(count, 6) << line;
  }
}

}  // namespace
