// The command loop seen from outside: what the engine prints for a script of
// lines and how it exits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

namespace {

// One script sent on standard input, with the exact output lines and the exit status it must
// produce.
struct LoopCase {
  const char* name;
  std::string input;
  std::vector<std::string> expected;  // every output line, in order
  int status;
};

// Scripts that stop without "quit" expect status 255 and scripts that end with "quit" expect 0.
// The no-book and no-bitbases lines come before the first "readyok" only.
const LoopCase LoopCases[] = {
    {"EndOfInputIsSilent", "", {}, 255},
    {"EndOfInputAfterCommandsPrintsNothingMore", "position startpos moves e2e4\n", {}, 255},
    {"QuitExitsZero", "quit\n", {}, 0},
    {"LinesAfterQuitAreNotRead", "quit\nisready\n", {}, 0},
    // The first "isready" loads the (here missing) bitbases and says so.
    {"IsreadyAnswers", "isready\nisready\nquit\n", {NoBookLine, NoBitbasesLine, "readyok", "readyok"}, 0},
    {"CrLfLinesWork", "isready\r\nquit\r\n", {NoBookLine, NoBitbasesLine, "readyok"}, 0},
    {"LastLineWithoutFeedCounts", "isready", {NoBookLine, NoBitbasesLine, "readyok"}, 255},
    {"BlanksAroundWordsAreSkipped", "   isready   extra  words  \n", {NoBookLine, NoBitbasesLine, "readyok"},
     255},
    {"UnknownAndWrongCaseIgnored",
     "Stop\nISREADY\nIsready\nQuit\nfoo bar\n\n   \nisready\t\n\tisready\nisreadyx\nisready\n",
     {NoBookLine, NoBitbasesLine, "readyok"},
     255},
    {"StopPonderhitNewgameBetweenSearchesAreSilent",
     "stop\nponderhit\nucinewgame\nsetoption name Nothing value 1\nisready\n",
     {NoBookLine, NoBitbasesLine, "readyok"},
     255},
    {"DebugOnEchoesLaterLines",
     "debug on\nisready\ndebug off\nisready\nquit\n",
     {"info string Quenwald got command isready", NoBookLine, NoBitbasesLine, "readyok",
      "info string Quenwald got command debug off", "readyok"},
     0},
    {"DebugEchoDropsCarriageReturnAndSaysReadyAtQuit",
     "debug on\r\nisready\r\nquit\r\n",
     {"info string Quenwald got command isready", NoBookLine, NoBitbasesLine, "readyok",
      "info string Quenwald got command quit", "info string ready!"},
     0},
    {"DebugWithOtherWordKeepsMode",
     "debug on\ndebug maybe\ndebug\nisready\n",
     {"info string Quenwald got command debug maybe", "info string Quenwald got command debug",
      "info string Quenwald got command isready", NoBookLine, NoBitbasesLine, "readyok"},
     255},
    {"DebugEchoKeepsTabsAndBlanksOfTheLine",
     "debug on\n  foo\tbar  \nquit\n",
     {"info string Quenwald got command   foo\tbar  ", "info string Quenwald got command quit",
      "info string ready!"},
     0},
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class LoopTest : public testing::TestWithParam<LoopCase> {};

// The engine is started with no arguments, so each script is its only input. Standard error must
// stay empty as well.
TEST_P(LoopTest, PrintsExactlyTheseLinesAndExits) {
  const LoopCase& c = GetParam();
  SessionResult r = runSession({}, c.input);
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(outputLines(r.out), c.expected);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err, "");
}

// The generator names each instance after its case, so the names must stay unique and consist only
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Scripts, LoopTest, testing::ValuesIn(LoopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading the answer before "quit" is sent shows the engine replies while input is still open, not
// only once input ends.
TEST(LoopTest, StartsSilentlyAndAnswersWhileInputStaysOpen) {
  EngineProcess e = startEngine({});
  sendText(e, "isready\n");
  std::string line;
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, NoBookLine);  // nothing came before it
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, NoBitbasesLine);
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, "readyok");
  sendText(e, "quit\n");
  std::string rest;
  EXPECT_EQ(finishEngine(e, &rest), 0);
  EXPECT_EQ(rest, "");
}

// Closing the read end of the output pipe makes the engine's writes fail. The descriptor is set to
// -1 because it is closed, and the engine must still exit 0 on "quit".
TEST(LoopTest, ClosedOutputDoesNotKillTheEngine) {
  EngineProcess e = startEngine({});
  close(e.out);
  e.out = -1;
  sendText(e, "isready\nuci\nisready\nquit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

// File input also ends without "quit", so the expected status is 255, as for a pipe.
TEST(LoopTest, RegularFileAsInput) {
  SessionResult r = runSession({}, "isready\nisready\n", InputKind::File);
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(outputLines(r.out), (std::vector<std::string>{NoBookLine, NoBitbasesLine, "readyok", "readyok"}));
  EXPECT_EQ(r.status, 255);
}

// The probe only checks that the machine can open a pseudo-terminal, and the descriptor is closed
// at once.
TEST(LoopTest, TerminalAsInput) {
  int probe = posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) GTEST_SKIP() << "this machine has no pseudo-terminals";
  close(probe);
  EngineProcess e = startEngine({}, InputKind::Terminal);
  sendText(e, "isready\n");
  std::string line;
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, NoBookLine);
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, NoBitbasesLine);
  ASSERT_TRUE(readOutputLine(e, line));
  EXPECT_EQ(line, "readyok");
  // Ctrl-D typed at the start of a line is the terminal's end of file, so the engine exits with
  // 255, as it does at the end of a pipe.
  sendText(e, "\x04");  // end of input typed at the terminal
  std::string rest;
  EXPECT_EQ(finishEngine(e, &rest), 255);
  EXPECT_EQ(rest, "");
}

// Only the first two lines and the last one are checked, since the option lines in between can
// change. ASSERT_GE guards the indexing.
TEST(LoopTest, UciIdentifiesAndEndsWithUciok) {
  SessionResult r = runSession({}, "uci\nquit\n");
  std::vector<std::string> lines = outputLines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("id name Quenwald", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("id author ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "uciok");
  EXPECT_EQ(r.status, 0);
}

// With an unknown argument, even the "isready" on input gets no answer.
TEST(LoopTest, UnknownCommandLineArgumentIsAUsageError) {
  SessionResult r = runSession({"bogus"}, "isready\n");
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
