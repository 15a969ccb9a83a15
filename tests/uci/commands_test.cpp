// The command handler's effect on the control flags and what it prints.
#include <gtest/gtest.h>

#include "board/game.h"
#include "services/control.h"
#include "uci_fixture.h"

namespace {

using Commands = UciTest;

// Only an exact on or off after debug changes the mode. maybe, a missing value and ON leave it as
// it was, and Debug is not the command at all. Splitting collapses blanks, so debug with two
// blanks before on still switches it from 0 to 1 in the last step.
TEST_F(Commands, DebugFollowsOnlyOnAndOff) {
  struct Step {
    const char* line;
    int32_t debugMode;
  };
  const Step steps[] = {{"debug on", 1}, {"debug maybe", 1}, {"debug", 1}, {"debug off", 0},
                        {"debug ON", 0}, {"Debug on", 0},    {"debug  on", 1}};
  for (const Step& s : steps) {
    run(s.line);
    EXPECT_EQ(searchControl.debugMode, s.debugMode) << s.line;
  }
}

TEST_F(Commands, DebugEchoesTheLineWithoutItsCarriageReturn) {
  run("debug on");
  // With debug on, each line is echoed as an info string before its answer. isready still gets its
  // readyok because the trailing carriage return is gone before the word is matched.
  EXPECT_EQ(run("isready\r"), "info string Quenwald got command isready\nreadyok\n");
  // Only one carriage return is removed.
  EXPECT_EQ(run("foo\r\r"), "info string Quenwald got command foo\r\n");
}

// Quit always raises the quit flag. In the state the fixture starts from it leaves the stop flag
// down.
TEST_F(Commands, QuitAlsoStopsOnlyARunningSearch) {
  run("quit");
  EXPECT_EQ(searchControl.quitRequested, 1);
  EXPECT_EQ(searchControl.stopRequested, 0);

  // Rebuilds the control with pondering as its state and its other fields zero, so both flags read
  // below come from this second quit alone.
  searchControl = SearchControl{0, SearchPondering, 0, 0};
  run("quit");
  EXPECT_EQ(searchControl.quitRequested, 1);
  EXPECT_EQ(searchControl.stopRequested, 1);
}

TEST_F(Commands, StopSetsTheFlagInEveryState) {
  // Stop prints nothing, raises the flag whatever the state and leaves the state unchanged. The
  // control is rebuilt each round so the flag cannot carry over.
  for (int32_t state : {SearchIdle, SearchThinking, SearchPondering}) {
    searchControl = SearchControl{0, state, 0, 0};
    EXPECT_EQ(run("stop"), "");
    EXPECT_EQ(searchControl.stopRequested, 1);
    EXPECT_EQ(searchControl.searchState, state);
  }
}

TEST_F(Commands, PonderhitTurnsOnlyPonderingIntoThinking) {
  // The table is indexed by the state's value, so it holds only while idle, thinking and pondering
  // are 0, 1 and 2 in that order. ponderhit never raises the stop flag.
  const int32_t after[] = {SearchIdle, SearchThinking, SearchThinking};
  for (int32_t state : {SearchIdle, SearchThinking, SearchPondering}) {
    searchControl.searchState = state;
    run("ponderhit");
    EXPECT_EQ(searchControl.searchState, after[state]) << "from state " << state;
    EXPECT_EQ(searchControl.stopRequested, 0);
  }
}

// While thinking, go and setoption print nothing and change nothing: chess960 stays 0 and the
// state stays thinking.
TEST_F(Commands, GoAndSetoptionAreIgnoredDuringASearch) {
  searchControl.searchState = SearchThinking;
  EXPECT_EQ(run("go"), "");
  EXPECT_EQ(run("setoption name UCI_Chess960 value true"), "");
  EXPECT_EQ(chess960, 0);
  EXPECT_EQ(searchControl.searchState, SearchThinking);
}

TEST_F(Commands, GoRecordsTheEngineSideAndEndsIdle) {
  // Runs from the start position and then after e2e4. Each go ponder prints a bestmove line and is
  // idle again within run. engineSide follows the side to move, so it is Black after the second
  // round.
  for (const char* moves : {"", " e2e4"}) {
    run(std::string("position startpos moves") + moves);
    std::string out = run("go ponder");
    EXPECT_NE(out.find("\nbestmove "), std::string::npos) << out;
    EXPECT_EQ(engineSide, sideToMove());
    EXPECT_EQ(searchControl.searchState, SearchIdle);
  }
  EXPECT_EQ(engineSide, Black);
}

TEST_F(Commands, SetoptionChess960) {
  struct Case {
    const char* line;
    int before;
    int after;
  };
  // Each case starts from before and expects after. name and value match in any case and either
  // order, and so do the option name and the value true. yes and no are not booleans, so the flag
  // stays as it was. A missing value, an extra word after it, or a name spelled otherwise also
  // leave it unchanged.
  const Case cases[] = {
      {"setoption name UCI_Chess960 value true", 0, 1},
      {"setoption name uci_chess960 value TRUE", 0, 1},
      {"setoption value true name UCI_Chess960", 0, 1},
      {"setoption NAME UCI_Chess960 VALUE true", 0, 1},
      {"setoption name UCI_Chess960 value false", 1, 0},
      {"setoption name UCI_Chess960 value yes", 0, 0},
      {"setoption name UCI_Chess960 value no", 1, 1},
      {"setoption name UCI_Chess960", 1, 1},
      {"setoption name UCI_Chess960 value", 1, 1},
      {"setoption name UCI_Chess960 value true now", 0, 0},
      {"setoption name UCI Chess960 value true", 0, 0},
      {"setoption name UCI_Chess960x value true", 0, 0},
  };
  for (const Case& c : cases) {
    chess960 = c.before;
    EXPECT_EQ(run(c.line), "");
    EXPECT_EQ(chess960, c.after) << c.line;
  }
}

TEST_F(Commands, FirstWordMustMatchExactly) {
  // The command word is case-sensitive, and a tab is no separator. A tab before or after isready
  // makes a different word, so nothing is printed. Leading blanks and extra trailing words still
  // let isready answer.
  for (const char* line : {"Isready", "ISREADY", "isready\t", "\tisready", "isreadyy", "ready", ""})
    EXPECT_EQ(run(line), "") << line;
  EXPECT_EQ(run("  isready  now"), "readyok\n");
}

}  // namespace
