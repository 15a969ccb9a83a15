// The option list and setoption seen from outside, on the real binary.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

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
  const std::vector<std::string> expected = {
      "id name Quenwald 10 UCI",
      "id author the Quenwald developers",
      "option name Hash type spin min 4 max 4096 default 4",
      "option name NalimovPath type string default <empty>",
      "option name NalimovCache type spin min 1 max 256 default 1",
      "option name OwnBook type check default true",
      "option name Ponder type check default true",
      "option name MultiPV type spin min 1 max 20 default 1",
      "option name UCI_EngineAbout type string default Quenwald 10 UCI by the Quenwald "
      "developers, https://quenwald.example.org",
      "option name UCI_Chess960 type check default false",
      "option name UCI_AnalyseMode type check default false",
      "option name UCI_ShowCurrLine type check default false",
      "option name UCI_ShowRefutations type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin min 1000 max 2400 default 1400",
      "option name UCI_SetPositionValue type string default <empty>",
      "option name UCI_QuenwaldbasesPath type string default <empty>",
      "option name Keep Hash Tables type check default true",
      "option name Position Learning type check default true",
      "option name Prefer Open Positions type check default false",
      "option name Use Quenwaldbases type combo default Always var Never var LikeTB var Normal "
      "var Always",
      "option name Use Tablebases type combo default Normal var Never var Late var Normal var "
      "Early",
      "option name Queen type spin min 25 max 400 default 150",
      "option name Queen (Endgame) type spin min 25 max 400 default 100",
      "option name Rook type spin min 25 max 400 default 100",
      "option name Rook (Endgame) type spin min 25 max 400 default 100",
      "option name Bishop type spin min 25 max 400 default 100",
      "option name Bishop (Endgame) type spin min 25 max 400 default 100",
      "option name Knight type spin min 25 max 400 default 100",
      "option name Knight (Endgame) type spin min 25 max 400 default 100",
      "option name Pawn type spin min 25 max 400 default 100",
      "option name Pawn (Endgame) type spin min 25 max 400 default 100",
      "option name Style type combo default Intelligent var Intelligent var Aggressive var "
      "Active var Normal var Solid",
      "option name Combinations type combo default All var All var Most var Some var None",
      "option name Forward Pruning type spin min 0 max 5 default 2",
      "option name Selectivity type spin min -3 max 99 default -1",
      "option name Draw Score type spin min -300 max 300 default -25",
      "option name Clear Hash type button",
      "option name Clear PosLearning type button",
      "option name King Safety type spin min 25 max 400 default 100",
      "option name Center Control type spin min 25 max 400 default 100",
      "option name Pawn Structure type spin min 25 max 400 default 100",
      "option name Pawn Structure (Endgame) type spin min 25 max 400 default 100",
      "option name Passed Pawns type spin min 25 max 400 default 100",
      "option name Passed Pawns (Endgame) type spin min 25 max 400 default 100",
      "option name Bishop Pair type spin min 25 max 400 default 100",
      "option name Bishop Pair (Endgame) type spin min 25 max 400 default 100",
      "option name Time Usage type spin min 25 max 400 default 100",
      "option name Knowledge or Speed type spin min -500 max 500 default 0",
      "uciok",
  };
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
  ASSERT_EQ(got.size(), 4u) << r.out;
  EXPECT_EQ(got[0], "readyok");
  EXPECT_EQ(got[1], "readyok");
  EXPECT_EQ(got[2], "readyok");
  EXPECT_EQ(got[3].rfind("bestmove ", 0), 0u);
  EXPECT_EQ(r.status, 0);
}

TEST(OptionsE2E, ClearPosLearningDeletesTheLearningFile) {
  EngineProcess e = startEngine({});
  const std::string file = e.scratch + "/quenwald.pl2";
  std::ofstream(file) << "learned";
  sendText(e, "setoption name Clear PosLearning value x\nisready\n");
  std::string line;
  ASSERT_TRUE(readOutputLine(e, line));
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
