// The search with position learning on: a learned root answers at once
// with the learned move and score, and a short clock search keeps nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/game.h"
#include "board/makemove.h"
#include "board_fixture.h"
#include "book/learning.h"
#include "book/pinned.h"
#include "search/learn.h"
#include "search/searchvars.h"
#include "search/think.h"
#include "search_fixture.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"

namespace {

namespace fs = std::filesystem;

// Each test reads and writes the learning file in a working folder of its
// own: ctest runs tests side by side, and others write or delete that file
// in the build folder.
class LearnSearch : public SearchTest {
 protected:
  void SetUp() override {
    home = fs::current_path();
    folder = fs::temp_directory_path() / ("quenwald-learnsearch-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    SearchTest::SetUp();
    engineOptions.positionLearning = 1;
    std::remove(LearningFileName);
  }
  void TearDown() override {
    std::remove(LearningFileName);
    SearchTest::TearDown();
    fs::current_path(home);
    fs::remove_all(folder);
  }
  fs::path home, folder;
  // A record for the start position: a2a3 with the reply h7h6, worth 77.
  void learnStart() {
    PlyState& root = setupStart();
    LearnRecord r{};
    r.key1 = root.key[1], r.key0 = root.key[0], r.side = root.side;
    r.move = findMove(root, "a2a3");
    root.move = r.move;
    PlyState* child = makeMove(position, root);
    ASSERT_NE(child, nullptr);
    r.secondMove = findMove(*child, "h7h6");
    unmakeMove(position, root);
    r.score = 77, r.depth = 20, r.pieces = 32;
    r.signature = currentLearnSignature();
    std::memcpy(r.board, game.board + 1, 64);
    uint8_t bytes[LearnRecordBytes];
    encodeLearnRecord(r, bytes);
    std::ofstream(LearningFileName, std::ios::binary).write(reinterpret_cast<char*>(bytes), LearnRecordBytes);
  }
  uintmax_t records() { return fs::file_size(LearningFileName) / LearnRecordBytes; }
};

TEST_F(LearnSearch, ALearnedRootPlaysTheLearnedMoveAndScore) {
  learnStart();
  EXPECT_EQ(uci(searchFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3)), "a2a3");
  EXPECT_EQ(rootScore(), 77);
  // A found root is worth keeping: a depth search appends its result.
  EXPECT_EQ(records(), 2u);
  // Under other settings the record is a stranger.
  std::remove(LearningFileName);
  learnStart();
  engineOptions.kingSafetyPct = 120;
  EXPECT_NE(uci(searchFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3)), "a2a3");
}

TEST_F(LearnSearch, AClockSearchOfThreeSecondsOrLessKeepsNothing) {
  learnStart();
  setupStart();
  timeControl.gameTime = 10000;
  timeControl.gameIncrement = 0;
  setLevel(LevelGame, 0);
  engineSide = sideToMove();
  searchControl.searchState = SearchThinking;
  think(position);
  searchControl.searchState = SearchIdle;
  EXPECT_LE(timeControl.targetTime, 3000);
  EXPECT_EQ(records(), 1u);
}

// Analysis keeps its line in the table for the next search; a game search
// lets it go.
TEST_F(LearnSearch, AnAnalysisPinsItsLineAndAGameSearchLetsItGo) {
  setupStart();
  setLevel(LevelDepth, DepthMax);
  timeControl.nodeLimit = 20000;
  engineSide = sideToMove();
  searchControl.searchState = SearchThinking;
  think(position);
  searchControl.searchState = SearchIdle;
  // The root's own entry at least, with whatever of the line the table held.
  const PlyState& root = position.ply[0];
  ASSERT_GE(pinnedList.count, 1);
  EXPECT_EQ(pinnedList.slots[pinnedList.count - 1].index, root.key[0] % hashTables.entries);
  EXPECT_EQ(countUserPinned(), 0);
  for (int i = 0; i < pinnedList.count; ++i) EXPECT_EQ(entryAge(pinnedList.slots[i].image), AgeProtected);
  timeControl.nodeLimit = 0;
  searchFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2);
  EXPECT_EQ(pinnedList.count, 0);
}

}  // namespace
