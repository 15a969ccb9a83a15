// Loading a set of bitbases from one file, a list file or a folder, with
// the lines the engine prints about it.
#include "egtb/bitbase/bbload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bb_fixture.h"
#include "egtb/bitbase/datasets.h"

namespace {

namespace fs = std::filesystem;

// Line sink for loadBitbaseSet: the context is the vector given in loadSet, so every printed line
// is kept in order and compared whole.
void collect(const char* line, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class BitbaseLoading : public testing::Test {
 protected:
  void SetUp() override {
    // Drops whatever an earlier test loaded, so Exists3 here sees only this test's sets.
    UnloadAll();
    // The process id and test name give each test its own folder, and remove_all clears any
    // leftovers from an earlier run.
    root = fs::temp_directory_path() /
           ("quenwald-bbload-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    // Three small datasets and a damaged copy.
    put("kqk.tbe", {{"kqk.wtm0w", constantSegment(16, BitbaseWin)}});
    put("krk.tbe", {{"krk.wtm0w", constantSegment(16, BitbaseWin)}});
    put("sub/kqkr.tbe", {{"kqkr.wtm0w", constantSegment(20, BitbaseDraw)}});
    // Flipping the last byte's low bit damages kpk.tbe, so loading it prints "error in
    // quenwaldbase".
    std::string bad = tbeFileBytes({{"kpk.wtm0w", constantSegment(17, BitbaseWin)}});
    bad.back() ^= 1;
    writeBytes((root / "kpk.tbe").string(), bad);
    // Not a .tbe file: the folder test expects only kpk, kqk and krk, and sub/kqkr.tbe is not
    // picked up either.
    writeBytes((root / "notes.txt").string(), "not a bitbase");
  }
  void TearDown() override {
    UnloadAll();
    fs::remove_all(root);
  }

  void put(const std::string& name, const std::vector<TbeEntry>& entries) {
    writeBytes((root / name).string(), tbeFileBytes(entries));
  }
  std::string path(const std::string& name) const { return (root / name).string(); }

  std::vector<std::string> loadSet(const std::string& path, int32_t expectedPieces) {
    std::vector<std::string> lines;
    // EXPECT rather than ASSERT, so the lines are still returned and checked; the result is the
    // largest piece count loaded.
    EXPECT_EQ(loadBitbaseSet(path.c_str(), collect, &lines), expectedPieces) << path;
    return lines;
  }

  fs::path root;
};

using Lines = std::vector<std::string>;

TEST_F(BitbaseLoading, ASingleFileLoadsOnlyThatFile) {
  EXPECT_EQ(loadSet(path("krk.tbe"), 3),
            (Lines{"loading quenwaldbase " + path("krk.tbe"),
                   "quenwaldbases with 3 pieces found (0 MB)"}));
  EXPECT_TRUE(Exists3(BbWhiteRook));
  EXPECT_FALSE(Exists3(BbWhiteQueen));
  // Loading a new set first drops the old one, which is why krk is gone even though kpk fails.
  EXPECT_EQ(loadSet(path("kpk.tbe"), 0),
            (Lines{"error in quenwaldbase " + path("kpk.tbe"),
                   "quenwaldbases with 0 pieces found (0 MB)"}));
  EXPECT_FALSE(Exists3(BbWhiteRook));  // the earlier set is gone
}

TEST_F(BitbaseLoading, ListFileNamesFilesBesideItOrByTheirOwnPath) {
  // A Windows-style folder path, a CR LF line, a comment and a blank line.
  std::string windows = path("sub/kqkr.tbe");
  for (char& c : windows)
    if (c == '/') c = '\\';
  // Blank, CR LF and "#" lines are skipped, so krk is never named; bare names resolve beside the
  // list; a missing or damaged file prints an error and loading goes on; kqkr gives the 4.
  writeBytes(path("bases.ini"),
             "# all we have\nkqk.tbe\r\n\n" + windows + "\nkpk.tbe\ngone.tbe\n#krk.tbe\n");
  EXPECT_EQ(loadSet(path("bases.ini"), 4),
            (Lines{"loading quenwaldbase " + path("kqk.tbe"),
                   "loading quenwaldbase " + path("sub/kqkr.tbe"),
                   "error in quenwaldbase " + path("kpk.tbe"),
                   "error in quenwaldbase " + path("gone.tbe"),
                   "quenwaldbases with 4 pieces found (0 MB)"}));
  EXPECT_TRUE(Exists3(BbWhiteQueen));
  EXPECT_TRUE(Exists4(BbWhiteQueen, BbBlackRook));
  EXPECT_FALSE(Exists3(BbWhiteRook));
  // The list's own path may use "\" too.
  std::string list = path("bases.ini");
  for (char& c : list)
    if (c == '/') c = '\\';
  // Four file lines plus the summary make 5.
  EXPECT_EQ(loadSet(list, 4).size(), 5u);
  EXPECT_EQ(loadSet(path("none.ini"), 0), (Lines{"quenwaldbases with 0 pieces found (0 MB)"}));
}

TEST_F(BitbaseLoading, AFolderLoadsItsTbeFilesInNameOrder) {
  const Lines want = {"error in quenwaldbase " + path("kpk.tbe"),
                      "loading quenwaldbase " + path("kqk.tbe"),
                      "loading quenwaldbase " + path("krk.tbe"),
                      "quenwaldbases with 3 pieces found (0 MB)"};
  // Name order puts kpk before kqk and krk, so the error line comes first.
  EXPECT_EQ(loadSet(root.string(), 3), want);
  // A trailing backslash on the folder changes nothing.
  EXPECT_EQ(loadSet(root.string() + "\\", 3), want);
  EXPECT_EQ(loadSet(path("empty"), 0), (Lines{"quenwaldbases with 0 pieces found (0 MB)"}));
  EXPECT_EQ(loadSet("", 0), (Lines{"quenwaldbases with 0 pieces found (0 MB)"}));
}

}  // namespace
