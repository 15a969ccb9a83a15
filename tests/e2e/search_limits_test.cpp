// "go" limits, pondering and the search's output seen from outside, on the
// real binary. Interactive tests wait for the engine's lines; nothing here
// depends on how long a search takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

namespace {

// White mates at once with d1d8; the search ends by itself after it.
const std::string MateInOne = "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\n";
// Black, to move, has no legal move, so a search here answers "bestmove 0000".
const std::string Stalemate = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\n";
// Clocks that no search of these tests can use up.
const std::string HugeClock = " wtime 100000000 btime 100000000";

// rfind starting at position 0 can only match at index 0, so this is a prefix test.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The lines up to and including the first that begins with `prefix`.
std::vector<std::string> readThrough(EngineProcess& e, const std::string& prefix) {
  std::vector<std::string> lines;
  std::string line;
  // readOutputLine blocks until the next line arrives, so each test waits on the engine's own
  // output instead of on a timer.
  while (readOutputLine(e, line)) {
    lines.push_back(line);
    if (startsWith(line, prefix)) return lines;
  }
  // The failure is non-fatal: the test goes on with whatever lines were read before the output
  // ended.
  ADD_FAILURE() << "no line beginning with \"" << prefix << "\"; the engine ended or hung";
  return lines;
}

int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return startsWith(l, prefix); }));
}


std::string bestMoveOf(const std::string& line) { return wordAfter(line, "bestmove"); }

// A principal variation line printed without the multi-PV prefix.
bool isPlainPvLine(const std::string& l) {
  // Multi-PV lines begin "info multipv", so this prefix test excludes them.
  // MultiPvPrintsTheBestThreeInOrder relies on that to show none were printed.
  return startsWith(l, "info depth ") && l.find(" pv ") != std::string::npos;
}

// Runs one search to its bestmove and ends the engine with "quit".
std::vector<std::string> searchOnce(const std::string& setup, const std::string& go) {
  // Each call starts a fresh engine, so options set in one case never carry over into the next.
  EngineProcess e = startEngine({});
  sendText(e, setup + go + "\n");
  // When the bestmove line is found it is the last element, which callers read with lines.back().
  std::vector<std::string> lines = readThrough(e, "bestmove");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
  return lines;
}

TEST(SearchLimitsTest, DepthIsTheLastIteration) {
  std::vector<std::string> lines = searchOnce("position startpos\n", "go depth 4");
  // Only principal-variation lines count. Their greatest depth must equal the requested limit of
  // 4, so no iteration beyond it ran.
  int deepest = 0;
  for (const std::string& l : lines)
    if (isPlainPvLine(l)) deepest = std::max(deepest, std::atoi(wordAfter(l, "depth").c_str()));
  EXPECT_EQ(deepest, 4);
  // A search that ended while thinking names a move to ponder on.
  EXPECT_NE(lines.back().find(" ponder "), std::string::npos) << lines.back();
}

TEST(SearchLimitsTest, NodesStopTheSearchAtTheFirstPollPastTheBudget) {
  std::vector<std::string> lines = searchOnce("position startpos\n", "go nodes 1000");
  ASSERT_GE(lines.size(), 2u);
  // The line just before bestmove is taken as the final status line. Its node count may overshoot
  // 1000, because the budget is checked only at polls, but it must stay below twice the budget.
  const std::string& status = lines[lines.size() - 2];
  const long nodes = std::atol(wordAfter(status, "nodes").c_str());
  EXPECT_GE(nodes, 1000) << status;
  EXPECT_LT(nodes, 2000) << status;
}

TEST(SearchLimitsTest, StrengthLimitSpendsOnlyItsFewNodes) {
  // UCI_Elo 1000 allows at most 39 nodes, eight times that while the first
  // iteration is unresolved; a fixed-depth search then stops at once.
  std::vector<std::string> lines = searchOnce(
      "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n"
      "position startpos\n",
      "go depth 30");
  ASSERT_GE(lines.size(), 2u);
  const std::string& status = lines[lines.size() - 2];
  // 8 * 39 = 312 nodes is the largest count allowed, even if the first iteration was still
  // unresolved.
  EXPECT_LE(std::atol(wordAfter(status, "nodes").c_str()), 8 * 39) << status;
  EXPECT_NE(bestMoveOf(lines.back()), "0000");
}

TEST(SearchLimitsTest, TimedLevelsAnswerWithALegalMove) {
  // Fixed move times, increments, a single move to the control and movetime 0 must all still find
  // the mate d1d8.
  const char* const gos[] = {"go movetime 100", "go wtime 300 btime 300 winc 20 binc 20",
                             "go movestogo 1 wtime 200 btime 200", "go movetime 0"};
  for (const char* go : gos) {
    std::vector<std::string> lines = searchOnce(MateInOne, go);
    EXPECT_EQ(bestMoveOf(lines.back()), "d1d8") << go;
  }
}

TEST(SearchLimitsTest, ClockAtOrBelowZeroAnswersWithoutSearching) {
  // The own clock is zero in the first case and negative in the second. No "info depth" line may
  // appear, yet the engine must still answer with a move from the first or second rank, which is a
  // White first move.
  for (const char* go : {"go wtime 0 btime 0", "go wtime -20 btime 5000 winc 100"}) {
    std::vector<std::string> lines = searchOnce("position startpos\n", go);
    EXPECT_EQ(countStarting(lines, "info depth"), 0) << go;
    const std::string move = bestMoveOf(lines.back());
    ASSERT_EQ(move.size(), 4u) << lines.back();
    EXPECT_TRUE(move[1] == '1' || move[1] == '2') << move;
  }
}

TEST(SearchLimitsTest, SearchmovesRestrictTheRoot) {
  struct Case {
    const char* go;
    std::set<std::string> answers;
  } cases[] = {
      {"go depth 4 searchmoves a2a3", {"a2a3"}},
      {"go depth 4 searchmoves h2h3 a2a3", {"a2a3", "h2h3"}},
      {"go searchmoves g1h3 depth 3", {"g1h3"}},
      {"go depth 4 searchmoves e2e5 a7a6 b1c3", {"b1c3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = searchOnce("position startpos\n", c.go);
    EXPECT_EQ(c.answers.count(bestMoveOf(lines.back())), 1u) << c.go << ": " << lines.back();
  }
  // Naming no legal move at all leaves every move allowed.
  std::vector<std::string> lines = searchOnce(MateInOne, "go depth 3 searchmoves e2e4");
  EXPECT_EQ(bestMoveOf(lines.back()), "d1d8");
}

TEST(SearchLimitsTest, MultiPvPrintsTheBestThreeInOrder) {
  std::vector<std::string> lines =
      searchOnce("setoption name MultiPV value 3\nposition startpos\n", "go depth 5");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isPlainPvLine), 0);
  std::vector<std::string> multi;
  for (const std::string& l : lines)
    if (startsWith(l, "info multipv ")) multi.push_back(l);
  ASSERT_GE(multi.size(), 3u);
  // Lines come in whole rounds 1, 2, 3, and never before depth 4.
  ASSERT_EQ(multi.size() % 3, 0u);
  std::set<std::string> firstMoves;
  for (size_t k = 0; k < multi.size(); ++k) {
    EXPECT_EQ(wordAfter(multi[k], "multipv"), std::to_string(k % 3 + 1)) << multi[k];
    EXPECT_GE(std::atoi(wordAfter(multi[k], "depth").c_str()), 3) << multi[k];
  }
  // The last three lines form the final round: all must be at depth 5 with non-increasing scores.
  // previous starts at 1 << 30, so the first comparison always passes.
  const size_t last = multi.size() - 3;
  int previous = 1 << 30;
  for (size_t k = last; k < multi.size(); ++k) {
    firstMoves.insert(wordAfter(multi[k], "pv"));
    EXPECT_EQ(wordAfter(multi[k], "depth"), "5") << multi[k];
    const int score = std::atoi(wordAfter(multi[k], "cp").c_str());
    EXPECT_LE(score, previous) << multi[k];
    previous = score;
  }
  // Three distinct first moves mean three different root moves were shown, and the bestmove must
  // be one of them.
  EXPECT_EQ(firstMoves.size(), 3u);
  EXPECT_EQ(firstMoves.count(bestMoveOf(lines.back())), 1u) << lines.back();
}

TEST(SearchLimitsTest, InfiniteWaitsForStopEvenWhenTheSearchIsOver) {
  EngineProcess e = startEngine({});
  // The mate search ends on its own. Under "go infinite" the bestmove must still wait for stop,
  // and readyok proves the engine read everything sent before the check.
  sendText(e, MateInOne + "go infinite\nisready\n");
  std::vector<std::string> lines = readThrough(e, "readyok");
  EXPECT_EQ(countStarting(lines, "bestmove"), 0);
  sendText(e, "stop\n");
  lines = readThrough(e, "bestmove");
  EXPECT_EQ(bestMoveOf(lines.back()), "d1d8");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

TEST(SearchLimitsTest, NoLegalMoveAnswers0000AfterStop) {
  EngineProcess e = startEngine({});
  // The same holding of the answer applies when there is no legal move: 0000 comes only after
  // stop.
  sendText(e, Stalemate + "go infinite\nisready\n");
  std::vector<std::string> lines = readThrough(e, "readyok");
  EXPECT_EQ(countStarting(lines, "bestmove"), 0);
  sendText(e, "stop\n");
  lines = readThrough(e, "bestmove");
  EXPECT_EQ(lines.back(), "bestmove 0000");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

TEST(SearchLimitsTest, IsreadyIsAnsweredDuringASearch) {
  EngineProcess e = startEngine({});
  sendText(e, "position startpos\ngo infinite\n");
  // Waiting for the depth-2 line makes sure the search is really running when isready arrives.
  readThrough(e, "info depth 2 ");
  sendText(e, "isready\n");
  std::vector<std::string> lines = readThrough(e, "readyok");
  EXPECT_EQ(countStarting(lines, "bestmove"), 0);
  sendText(e, "stop\n");
  readThrough(e, "bestmove");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

TEST(SearchLimitsTest, QuitDuringASearchStillAnswers) {
  EngineProcess e = startEngine({});
  sendText(e, "position startpos\ngo infinite\n");
  readThrough(e, "info depth 2 ");
  // Quit during a search still prints a real bestmove, and after that line nothing more is
  // written.
  sendText(e, "quit\n");
  std::vector<std::string> lines = readThrough(e, "bestmove");
  EXPECT_NE(bestMoveOf(lines.back()), "0000");
  std::string rest;
  EXPECT_EQ(finishEngine(e, &rest), 0);
  EXPECT_EQ(rest, "");
}

TEST(SearchLimitsTest, PonderhitTurnsThePonderIntoASearchThatAnswersWithAPonderMove) {
  EngineProcess e = startEngine({});
  // HugeClock keeps the time limit from ending the search after ponderhit, so only stop can end
  // it.
  sendText(e, "position startpos\ngo ponder" + HugeClock + "\n");
  readThrough(e, "info depth 2 ");
  sendText(e, "isready\n");
  EXPECT_EQ(countStarting(readThrough(e, "readyok"), "bestmove"), 0);
  sendText(e, "ponderhit\nisready\n");
  EXPECT_EQ(countStarting(readThrough(e, "readyok"), "bestmove"), 0);
  sendText(e, "stop\n");
  std::vector<std::string> lines = readThrough(e, "bestmove");
  EXPECT_NE(wordAfter(lines.back(), "ponder"), "") << lines.back();
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

TEST(SearchLimitsTest, PonderStoppedBeforePonderhitHasNoPonderMove) {
  EngineProcess e = startEngine({});
  sendText(e, "position startpos\ngo ponder" + HugeClock + "\n");
  readThrough(e, "info depth 2 ");
  sendText(e, "stop\n");
  std::vector<std::string> lines = readThrough(e, "bestmove");
  EXPECT_EQ(lines.back().find(" ponder"), std::string::npos) << lines.back();
  EXPECT_NE(bestMoveOf(lines.back()), "0000");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

TEST(SearchLimitsTest, PonderThatEndedByItselfAnswersOnPonderhit) {
  EngineProcess e = startEngine({});
  // The pondered mate search finishes by itself but holds its answer until ponderhit, which then
  // releases it without any stop.
  sendText(e, MateInOne + "go ponder wtime 1000 btime 1000\nisready\n");
  EXPECT_EQ(countStarting(readThrough(e, "readyok"), "bestmove"), 0);
  sendText(e, "ponderhit\n");
  std::vector<std::string> lines = readThrough(e, "bestmove");
  EXPECT_EQ(bestMoveOf(lines.back()), "d1d8");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

TEST(SearchLimitsTest, PositionDuringASearchIsIgnored) {
  EngineProcess e = startEngine({});
  // The Stalemate position arrives while the search runs and must be ignored, so the answer is
  // still the mate d1d8.
  sendText(e, MateInOne + "go infinite\n" + Stalemate + "isready\n");
  readThrough(e, "readyok");
  sendText(e, "stop\n");
  EXPECT_EQ(bestMoveOf(readThrough(e, "bestmove").back()), "d1d8");
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

}  // namespace
