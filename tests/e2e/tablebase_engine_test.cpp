// The engine with tables from its own generator: kqkr positions get the
// tables' mate at depth 2, the probes show as tbhits, and a bad path is
// named in one line without harm to the search.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

namespace {

namespace fs = std::filesystem;

class TablebaseEngine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = fs::temp_directory_path() / ("quenwald-tb-engine-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    generated = runSession({"tb", "generate", "kqkr", "--dir", folder.string()}, "");
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // The tables' own verdict: "mate 9" or "mated 4" (the first two words).
  static std::string tableVerdict(const std::string& fen) {
    const SessionResult r = runSession({"tb", "probe", fen, "--dir", folder.string()}, "");
    const size_t cut = r.out.find(' ', r.out.find(' ') + 1);
    return r.out.substr(0, cut);
  }

  // Every line up to "bestmove" of a search to `depth`.
  static std::vector<std::string> search(const std::string& setup, const std::string& fen,
                                         int depth) {
    EngineProcess e = startEngine({});
    sendText(e, setup + "position fen " + fen + "\ngo depth " + std::to_string(depth) + "\n");
    std::vector<std::string> lines;
    std::string line;
    while (readOutputLine(e, line)) {
      lines.push_back(line);
      if (line.rfind("bestmove", 0) == 0) break;
    }
    sendText(e, "quit\n");
    finishEngine(e);
    return lines;
  }

  static inline fs::path folder;
  static inline SessionResult generated;
};

// The mate at the last completed depth of a search, with its sign.
int lastMate(const std::vector<std::string>& lines) {
  std::string last;
  for (const std::string& l : lines)
    if (l.rfind("info depth ", 0) == 0 && l.find(" pv ") != std::string::npos) last = l;
  const std::string n = wordAfter(last, "mate");
  return n.empty() ? 0 : std::stoi(n);
}

TEST_F(TablebaseEngine, ReportsTheTablesMateAtDepthTwoAndCountsProbes) {
  ASSERT_EQ(generated.status, 0) << generated.err;
  const std::string setup = "setoption name NalimovPath value " + folder.string() + "\nisready\n";
  const char* const fens[] = {
      "3k4/8/8/8/8/8/1r6/KQ6 w - - 0 1",    // the queen wins
      "8/8/8/8/2k5/8/1r6/K2Q4 w - - 0 1",   // the queen wins
  };
  for (const char* fen : fens) {
    const std::string verdict = tableVerdict(fen);
    ASSERT_TRUE(verdict.rfind("mate", 0) == 0) << fen << ": " << verdict;
    const bool wins = verdict.rfind("mate ", 0) == 0;
    const std::string n = verdict.substr(verdict.find(' ') + 1);
    const std::vector<std::string> lines = search(setup, fen, 2);
    ASSERT_FALSE(lines.empty()) << fen;
    EXPECT_EQ(lines.front(), "info string tablebases: found 6 tables, largest 4 pieces");
    std::string last;
    for (const std::string& l : lines)
      if (l.rfind("info depth 2 ", 0) == 0 && l.find(" pv ") != std::string::npos) last = l;
    ASSERT_NE(last, "") << fen;
    EXPECT_EQ(wordAfter(last, "score"), "mate") << last;
    EXPECT_EQ(wordAfter(last, "mate"), (wins ? "" : "-") + n) << fen << ": " << last;
    EXPECT_GT(std::stol(wordAfter(last, "tbhits")), 0) << last;
  }
}

// The losing side's best defence may look longer to a shallow search, whose
// reductions can miss the quickest mate, but never shorter than the tables
// allow; and once the search agrees on who mates, the tables' verdict
// stands instead of being thrown away.
TEST_F(TablebaseEngine, TheLosingSideIsMatedNoSoonerThanTheTablesSay) {
  ASSERT_EQ(generated.status, 0) << generated.err;
  const std::string fen = "8/8/3k4/8/8/1r6/8/K6Q b - - 0 1";
  const std::string verdict = tableVerdict(fen);
  ASSERT_EQ(verdict.rfind("mated ", 0), 0u) << verdict;
  const int n = std::stoi(verdict.substr(6));
  const std::string setup = "setoption name NalimovPath value " + folder.string() + "\nisready\n";
  for (int depth : {2, 6}) {
    const int mate = lastMate(search(setup, fen, depth));
    EXPECT_LE(mate, -n) << "depth " << depth;
  }
}

// Without the path the same search knows nothing of the tables.
TEST_F(TablebaseEngine, NoPathNoProbesAndABadPathIsNamed) {
  ASSERT_EQ(generated.status, 0) << generated.err;
  const std::string fen = "3k4/8/8/8/8/8/1r6/KQ6 w - - 0 1";
  for (const std::string& l : search("", fen, 2)) EXPECT_EQ(l.find("tbhits"), std::string::npos) << l;
  const fs::path bad = folder / "missing";
  const std::vector<std::string> lines =
      search("setoption name NalimovPath value " + bad.string() + "\nisready\n", fen, 2);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "info string tablebases: found 0 tables, largest 0 pieces; folder not "
                           "found (" + bad.string() + ")");
  EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
}

}  // namespace
