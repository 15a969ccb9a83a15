// quenwald tb seen from outside: a record's files generated into a folder,
// positions read back from them with their best moves, and the requests
// it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "tests/e2e/engine_process.h"

namespace {

namespace fs = std::filesystem;

class TbCli : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quenwald-tbcli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  SessionResult generate(const std::string& name) {
    return runSession({"tb", "generate", name, "--dir", dir.string()}, "");
  }
  fs::path dir;
};

TEST_F(TbCli, GenerateWritesEachSideTableAtTheRecordsSize) {
  const SessionResult r = generate("kqk");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = outputLines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // White to move always wins; the longest mate of the queen takes 10 moves.
  EXPECT_EQ(lines[0].rfind("kqk.nbw", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("draws 0  losses 0  longest mate 10"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("kqk.nbb", 0), 0u) << lines[1];
  initTbRecords();
  initTbIndex();
  const TbRecord& kqk = tbRecord(tbRecordByName("kqk"));
  EXPECT_EQ(fs::file_size(dir / "kqk.nbw"), kqk.size[0]);
  EXPECT_EQ(fs::file_size(dir / "kqk.nbb"), kqk.size[1]);
  // Nothing but the two tables: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(TbCli, ProbePrintsTheDistanceAndTheTablesBestMove) {
  ASSERT_EQ(generate("kqk").status, 0);
  const struct {
    const char* fen;
    const char* expected;
  } cases[] = {
      // Qb7 is the only mate: Qb8+ and the checks on the a-file let the king out.
      {"k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", "mate 1 bestmove b1b7\n"},
      {"k7/1Q6/2K5/8/8/8/8/8 b - - 0 1", "mated 0\n"},
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "draw\n"},
      // Ka7 is the only move (the queen holds b8), and no check mates at once.
      {"k7/8/2K5/8/8/8/7Q/8 b - - 0 1", "mated 2 bestmove a8a7\n"},
      // No krk files in the folder.
      {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", "not in tables\n"},
  };
  for (const auto& c : cases) {
    const SessionResult r = runSession({"tb", "probe", c.fen, "--dir", dir.string()}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected) << c.fen;
  }
}

TEST_F(TbCli, GenerateMakesAMissingFolder) {
  const fs::path made = dir / "made";
  const SessionResult r = runSession({"tb", "generate", "kqk", "--dir", made.string()}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(made / "kqk.nbw"));
  EXPECT_TRUE(fs::is_regular_file(made / "kqk.nbb"));
}

TEST_F(TbCli, CompressWritesTablesTheProbeReadsAndRemovesTheOriginalUnlessKept) {
  ASSERT_EQ(generate("kqk").status, 0);
  const std::string white = (dir / "kqk.nbw").string(), black = (dir / "kqk.nbb").string();
  const uintmax_t blackBytes = fs::file_size(black);
  SessionResult r = runSession({"tb", "compress", white}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(white + ".emd: ", 0), 0u) << r.out;
  r = runSession({"tb", "compress", black, "--keep"}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(white));
  EXPECT_EQ(fs::file_size(black), blackBytes);
  EXPECT_LT(fs::file_size(black + ".emd"), blackBytes / 2);
  fs::remove(black);
  // Both sides now come from the compressed files alone.
  for (const auto& [fen, expected] :
       {std::pair{"k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", "mate 1 bestmove b1b7\n"},
        std::pair{"k7/8/2K5/8/8/8/7Q/8 b - - 0 1", "mated 2 bestmove a8a7\n"}}) {
    r = runSession({"tb", "probe", fen, "--dir", dir.string()}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected) << fen;
  }
}

// With --compress only .emd files are written, and a record leading into
// tables already there in compressed form reads them instead of making
// them again.
TEST_F(TbCli, GenerateCompressedBuildsOnCompressedTables) {
  SessionResult r = runSession({"tb", "generate", "kqk", "--dir", dir.string(), "--compress"}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  r = runSession({"tb", "generate", "kpk", "--dir", dir.string(), "--compress"}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("kqk: files missing"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("krk: files missing"), std::string::npos) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"kbk.nbb.emd", "kbk.nbw.emd", "knk.nbb.emd",
                                             "knk.nbw.emd", "kpk.nbb.emd", "kpk.nbw.emd",
                                             "kqk.nbb.emd", "kqk.nbw.emd", "krk.nbb.emd",
                                             "krk.nbw.emd"};
  EXPECT_EQ(names, expected);
  for (const auto& [fen, expected] :
       {std::pair{"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", "draw\n"},  // stalemate
        std::pair{"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "mate "}}) {
    r = runSession({"tb", "probe", fen, "--dir", dir.string()}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << fen << ": " << r.out;
  }
}

TEST_F(TbCli, RefusesUnknownNamesSixPiecesAndAMissingFolder) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"tb", "generate", "kxk"}, "unknown record kxk"},
      {{"tb", "generate", "all6"}, "more than 5 pieces"},
      // A missing folder is made, but not its missing parent.
      {{"tb", "generate", "kqk", "--dir", (dir / "missing" / "deeper").string()}, "not a folder"},
      {{"tb", "generate"}, "usage: quenwald tb"},
      {{"tb", "probe", "--dir", dir.string()}, "usage: quenwald tb"},
      {{"tb", "solve", "kqk"}, "usage: quenwald tb"},
      {{"tb", "compress"}, "usage: quenwald tb"},
      {{"tb", "compress", (dir / "kqk.nbw.emd").string()}, "already compressed"},
  };
  for (const auto& c : cases) {
    const SessionResult r = runSession(c.args, "");
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
