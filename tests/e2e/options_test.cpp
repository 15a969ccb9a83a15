// The option list and setoption seen from outside, on the real binary.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/engine_process.h"
#include "tests/support/uci_answer.h"

namespace {

// The answer to "uci" after some settings: generated spins show the value
// now, every other line the built-in default.
TEST(OptionsE2E, UciAnswerAfterSettings) {
  SessionResult r = runSession({},
                               "setoption name Queen value 150\n"
                               "setoption name Style value Solid\n"
                               "setoption name MultiPV value 4\n"
                               "setoption name draw score value -25\n"
                               "setoption name UCI_QuenwaldbasesPath value <empty>\n"
                               "uci\nquit\n");
  ASSERT_FALSE(r.hung);
  // Generated spins and the bitbase path show their new values; Style and
  // MultiPV keep showing the built-in default.
  std::vector<std::string> expected(UciAnswer, UciAnswer + UciAnswerLines);
  expected.insert(expected.begin(), NoBitbasesLine);  // the new path loads at once
  const std::pair<const char*, const char*> changed[] = {
      {"option name Queen type ", "option name Queen type spin min 25 max 400 default 150"},
      {"option name Draw Score type ", "option name Draw Score type spin min -300 max 300 default -25"},
      {"option name UCI_QuenwaldbasesPath type ",
       "option name UCI_QuenwaldbasesPath type string default <empty>"},
  };
  for (const auto& [start, line] : changed)
    for (std::string& e : expected)
      if (e.rfind(start, 0) == 0) e = line;
  std::vector<std::string> got = outputLines(r.out);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// The largest hash works where the memory is there, and every size can be
// left again; nothing is printed but the answers.
TEST(OptionsE2E, LargestHashAndBack) {
  SessionResult r = runSession({},
                               "setoption name Hash value 4096\nisready\n"
                               "setoption name Clear Hash\n"
                               "setoption name Hash value 1\nisready\n"
                               "setoption name Hash value 16\nisready\n"
                               "position startpos\ngo\nquit\n");
  ASSERT_FALSE(r.hung);
  std::vector<std::string> got = protocolLines(r.out);
  ASSERT_EQ(got.size(), 6u) << r.out;
  EXPECT_EQ(got[0], NoBookLine);
  EXPECT_EQ(got[1], NoBitbasesLine);
  EXPECT_EQ(got[2], "readyok");
  EXPECT_EQ(got[3], "readyok");
  EXPECT_EQ(got[4], "readyok");
  EXPECT_EQ(got[5].rfind("bestmove ", 0), 0u);
  EXPECT_EQ(r.status, 0);
}

TEST(OptionsE2E, ClearPosLearningDeletesTheLearningFile) {
  EngineProcess e = startEngine({});
  const std::string file = e.scratch + "/quenwald.pl2";
  std::ofstream(file) << "learned";
  sendText(e, "setoption name Clear PosLearning value x\nisready\n");
  std::string line;
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, NoBookLine);
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, NoBitbasesLine);
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, "readyok");
  EXPECT_TRUE(std::ifstream(file).good());  // a button takes no value
  sendText(e, "setoption name Clear PosLearning\nisready\n");
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, "readyok");
  EXPECT_FALSE(std::ifstream(file).good());
  sendText(e, "setoption name Clear PosLearning\nisready\n");  // no file: no error
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, "readyok");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

}  // namespace
