// The engine with a bitbase set in its working folder, found through the
// default path "quenwaldbases\bases.ini": the first "isready" loads it and
// says so, and a search that reaches a covered position counts qbhits and
// takes the bitbase's verdict for its score.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "egtb/bitbase/tbefile.h"
#include "tests/e2e/engine_process.h"

namespace {

namespace fs = std::filesystem;

// A diagram of `levels` levels that answers `value` everywhere.
BitbaseSegment constantSegment(int levels, uint32_t value) {
  BitbaseSegment s;
  for (int i = 0; i < BitbasePermutationBytes; ++i) s.permutation[i] = uint8_t(i);
  s.levels.resize(size_t(levels));
  for (int l = 0; l < levels; ++l) {
    const uint32_t e = l == 0 ? value : 0;
    s.levels[size_t(l)] = BitbaseLevel{2, 2, 1, {e | e << 2}};
  }
  return s;
}

std::vector<std::string> readThrough(EngineProcess& e, const std::string& prefix) {
  std::vector<std::string> lines;
  std::string line;
  while (readOutputLine(e, line)) {
    lines.push_back(line);
    if (line.rfind(prefix, 0) == 0) return lines;
  }
  ADD_FAILURE() << "no line beginning with \"" << prefix << "\"";
  return lines;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

class BitbaseEngine : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("quenwald-bb-engine-" + std::to_string(::getpid()));
    fs::create_directories(folder / "quenwaldbases");
    // krk: White to move wins, Black to move loses, everywhere.
    const std::string krk = tbeFileBytes({{"krk.wtm0w", constantSegment(16, BitbaseWin)},
                                          {"krk.btm0w", constantSegment(16, BitbaseLoss)}});
    std::ofstream(folder / "quenwaldbases" / "krk.tbe", std::ios::binary) << krk;
    std::ofstream(folder / "quenwaldbases" / "bases.ini") << "# our set\r\nkrk.tbe\r\n";
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(BitbaseEngine, LoadsTheDefaultSetAndSearchesWithIt) {
  EngineProcess e = startEngine({}, InputKind::Pipe, "", {}, folder.string());
  sendText(e, "isready\n");
  EXPECT_EQ(readThrough(e, "readyok"),
            (std::vector<std::string>{NoBookLine,
                                      "info string loading quenwaldbase quenwaldbases/krk.tbe",
                                      "info string quenwaldbases with 3 pieces found (0 MB)",
                                      "readyok"}));

  // Taking the knight leads into krk with Black to move: lost for Black.
  sendText(e, "position fen n3k3/8/8/8/8/8/8/R3K3 w - - 0 1\ngo depth 3\n");
  std::vector<std::string> lines = readThrough(e, "bestmove");
  EXPECT_TRUE(anyContains(lines, " qbhits ")) << lines.back();
  EXPECT_TRUE(anyContains(lines, " score cp 279")) << lines.back();
  EXPECT_EQ(lines.back().rfind("bestmove a1a8", 0), 0u) << lines.back();

  // Switched off, the same search asks nothing.
  sendText(e, "setoption name Use Quenwaldbases value Never\ngo depth 3\n");
  lines = readThrough(e, "bestmove");
  EXPECT_FALSE(anyContains(lines, " qbhits "));

  // A new path reloads at once.
  sendText(e, "setoption name UCI_QuenwaldbasesPath value <empty>\nisready\n");
  EXPECT_EQ(readThrough(e, "readyok"),
            (std::vector<std::string>{NoBitbasesLine, "readyok"}));
  sendText(e, "quit\n");
  EXPECT_EQ(finishEngine(e), 0);
}

}  // namespace
