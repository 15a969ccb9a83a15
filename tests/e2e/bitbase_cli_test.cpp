// quenwald bitbase seen from outside: a material's file and the folder's
// list generated from tables made on the way, the file checked against the
// tables, a wrong file caught, and the requests it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "egtb/bitbase/tbefile.h"
#include "tests/e2e/engine_process.h"

namespace {

namespace fs = std::filesystem;

class BitbaseCli : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quenwald-bbcli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    bases = (dir / "bases").string();
    tables = (dir / "tables").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  SessionResult run(const std::string& command, const std::string& name) {
    return runSession({"bitbase", command, name, "--dir", bases, "--tb-dir", tables}, "");
  }
  fs::path dir;
  std::string bases, tables;
};

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// kpk: 81664 positions with White to move, 84012 with Black; each stands
// at one index of the file.
constexpr char KpkCounts[] = "wins 62480  draws 54394  losses 48802";
constexpr char KpkChecked[] = "positions 165676  disagreements ";

TEST_F(BitbaseCli, GenerateWritesTheFileAndTheListAndVerifyAgreesEverywhere) {
  SessionResult r = run("generate", "kpk");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = outputLines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0].rfind("kpk.tbe", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(KpkCounts), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("bytes " + std::to_string(fs::file_size(fs::path(bases) / "kpk.tbe"))),
            std::string::npos)
      << lines[0];
  // The file and its list, no temporary file; the tables stay for next time.
  EXPECT_EQ(std::distance(fs::directory_iterator(bases), fs::directory_iterator()), 2);
  EXPECT_EQ(contentOf(fs::path(bases) / "bases.ini"), "kpk.tbe\n");
  EXPECT_TRUE(fs::exists(fs::path(tables) / "kpk.nbw"));
  EXPECT_NE(r.err.find("kpk.wtm0w"), std::string::npos) << r.err;

  r = run("verify", "kpk");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  lines = outputLines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_NE(lines[0].find(std::string(KpkChecked) + "0 "), std::string::npos) << lines[0];
}

TEST_F(BitbaseCli, OneSidedFileStillAnswersEveryPosition) {
  SessionResult r =
      runSession({"bitbase", "generate", "kpk", "--dir", bases, "--tb-dir", tables, "--one-side"},
                 "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(KpkCounts), std::string::npos) << r.out;
  // One segment, its side and king named in the line: "wtm b" for
  // "kpk.wtm0b".
  const std::string bytes = contentOf(fs::path(bases) / "kpk.tbe");
  std::vector<TbeEntry> entries;
  ASSERT_TRUE(parseTbeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), entries));
  ASSERT_EQ(entries.size(), 1u);
  const std::string& name = entries[0].name;
  ASSERT_EQ(name.size(), 9u);
  EXPECT_NE(r.out.find("  " + name.substr(4, 3) + " " + name.back() + "  wins"), std::string::npos)
      << r.out << name;
  r = run("verify", "kpk");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(std::string(KpkChecked) + "0 "), std::string::npos) << r.out;
}

TEST_F(BitbaseCli, VerifyCountsEveryPositionAWrongFileAnswersWrongly) {
  // A kpk file that says "the side to move wins" everywhere: right only
  // for White's wins.
  BitbaseSegment win;
  for (int i = 0; i < BitbasePermutationBytes; ++i) win.permutation[i] = uint8_t(i);
  for (int l = 0; l < 17; ++l) win.levels.push_back(BitbaseLevel{1, 2, 1, {0}});
  fs::create_directories(bases);
  std::ofstream(fs::path(bases) / "kpk.tbe", std::ios::binary)
      << tbeFileBytes({{"kpk.wtm0w", win}, {"kpk.btm0w", win}});
  const SessionResult r = run("verify", "kpk");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find(std::string(KpkChecked) + std::to_string(165676 - 62480) + " "),
            std::string::npos)
      << r.out;
}

TEST_F(BitbaseCli, RefusesWhatNamesNoMaterialAndFilesItCannotLoad) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"bitbase"}, 2, "usage"},
      {{"bitbase", "generate"}, 2, "usage"},
      {{"bitbase", "generate", "kpk", "--dir"}, 2, "usage"},
      {{"bitbase", "generate", "kxk"}, 2, "kxk: not a material"},
      {{"bitbase", "generate", "kqqkqq"}, 2, "kqqkqq: not a material"},
      {{"bitbase", "generate", "all6"}, 2, "all6: bitbases hold 3 to 5 pieces"},
      {{"bitbase", "check", "kpk"}, 2, "usage"},
      {{"bitbase", "verify", "kpk", "--dir", (dir / "none").string()}, 1, "cannot be loaded"},
  };
  for (const auto& c : cases) {
    const SessionResult r = runSession(c.args, "");
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
