// Position learning: the user's values and the pinned list, which records
// are loaded, and the learning file's trim and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/game.h"
#include "board_fixture.h"
#include "book/learning.h"
#include "book/pinned.h"
#include "book/positionvalue.h"
#include "hash/hashtable.h"

namespace {

namespace fs = std::filesystem;

// White is to move here, so the value given for it is stored as written; the case list below shows
// the same 150 stored as -150 when Black is to move.
const char* const Black150 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
// The position after 1.e4; a found root at the start position plants its reply here.
const char* const BlackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

class Learning : public testing::Test {
 protected:
  // The pinned list is global, so it is emptied before each test; the tables must exist before
  // anything is pinned or restored. The folder carries the process id, so test processes running
  // at the same time do not share a learning file.
  void SetUp() override {
    ASSERT_TRUE(initHashTables());
    unpinAll();
    dir = fs::temp_directory_path() / ("quenwald-learn-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = (dir / "quenwald.pl2").string();
  }
  // Unpins before the tables are freed, so the next test starts with an empty list.
  void TearDown() override {
    unpinAll();
    freeHashTables();
    fs::remove_all(dir);
  }
  // The table's primary entry of a position after restorePinned.
  TableEntry slotOf(const char* fen) {
    // Sets the board to the FEN and reads the primary entry of the bucket chosen by side and
    // key[0]; key[1] is what entryMatches compares.
    PlyState& ps = setupFen(fen);
    return tableBucket(ps.side, ps.key[0]).primary;
  }
  // Each record is encoded to exactly LearnRecordBytes; the tail is written raw after them to
  // stand for a torn or damaged end.
  void writeRecords(const std::vector<LearnRecord>& records, const std::string& tail = "") {
    std::ofstream out(file, std::ios::binary);
    for (const LearnRecord& r : records) {
      uint8_t bytes[LearnRecordBytes];
      encodeLearnRecord(r, bytes);
      out.write(reinterpret_cast<const char*>(bytes), LearnRecordBytes);
    }
    out << tail;
  }
  fs::path dir;
  std::string file;
};

// A record of the position as the game now stands.
LearnRecord recordOf(const PlyState& root, Move move, Move reply, int score, uint32_t signature) {
  // Zero-initialised, so unset fields are 0; pieces counts the non-empty squares of the 64 copied,
  // 32 at the start position, and depth is 20.
  LearnRecord r{};
  r.key1 = root.key[1], r.key0 = root.key[0], r.side = root.side;
  r.move = move, r.secondMove = reply, r.score = int16_t(score), r.depth = 20;
  r.signature = signature;
  std::memcpy(r.board, game.board + 1, 64);
  for (uint8_t c : r.board) r.pieces += c != 0;
  return r;
}

TEST_F(Learning, AUserValueIsStoredForTheSideToMove) {
  struct Case {
    std::string text;
    const char* fen;
    PositionValueResult result;
    int32_t score;  // 0: nothing pinned
  } cases[] = {
      {std::string("150 ") + BlackToMove, BlackToMove, ValueSet, -150},
      {std::string("150 ") + Black150, Black150, ValueSet, 150},
      {std::string("30002 ") + Black150, Black150, ValueIgnored, 0},
      {"150", Black150, ValueNoFen, 0},
      {"150 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w - -", Black150, ValueRefusedFen, 0},
      {std::string("much ") + Black150, Black150, ValueNotAScore, 0},
  };
  // Pins, tables and game are reset for every case, so no value from an earlier case can be read
  // back.
  for (const Case& c : cases) {
    unpinAll();
    clearHashTables();
    setStartPosition();
    newGame();
    // Setting a value must not move the game: it stays at ply 0 and a white pawn square of the
    // start position still holds its pawn.
    EXPECT_EQ(setPositionValue(c.text), c.result) << c.text;
    // The game position is left as it was.
    EXPECT_EQ(game.current, 0);
    EXPECT_EQ(game.board[13], WPawn) << c.text;
    // Pinned values reach the table only through restorePinned, which slotOf then reads.
    restorePinned();
    const TableEntry e = slotOf(c.fen);
    if (!c.score) {
      EXPECT_EQ(pinnedList.count, 0) << c.text;
      continue;
    }
    EXPECT_EQ(entryScore(e), c.score) << c.text;
    EXPECT_EQ(entryDepth(e), UserDepth);
    EXPECT_EQ(entryAge(e), AgeProtected);
    EXPECT_TRUE(entryMatches(e, setupFen(c.fen).key[1]));
  }
}

// Three pins: two user values and one search entry at depth 12. CLEAR removes one user value (3 to
// 2) and its table slot no longer matches; clearall removes the other user value but keeps the
// depth-12 entry.
TEST_F(Learning, ClearTakesOnePositionAndClearallOnlyTheUserValues) {
  ASSERT_EQ(setPositionValue(std::string("40 ") + BlackToMove), ValueSet);
  ASSERT_EQ(setPositionValue(std::string("-20 ") + Black150), ValueSet);
  PlyState& start = setupStart();
  ASSERT_EQ(pinEntry(start.side, start.key[0] % hashTables.entries,
                     makeEntry(start.key[1], findMove(start, "e2e4"), 0, 30, 12, 0)),
            Pinned);
  restorePinned();
  EXPECT_EQ(setPositionValue(std::string("CLEAR ") + BlackToMove), ValueCleared);
  EXPECT_EQ(pinnedList.count, 2);
  EXPECT_FALSE(entryMatches(slotOf(BlackToMove), setupFen(BlackToMove).key[1]));
  EXPECT_EQ(setPositionValue("clearall"), ValueCleared);
  EXPECT_EQ(pinnedList.count, 1);
  EXPECT_EQ(countUserPinned(), 0);
  EXPECT_EQ(entryDepth(pinnedList.slots[0].image), 12);
}

// A user value at a slot blocks a search result at the same side and index. A full list releases
// its PinnedReleased oldest before adding: indices 0 to PinnedReleased-1 go, so the first slot
// left is index PinnedReleased.
TEST_F(Learning, ASearchResultCannotReplaceAUserValueAndAFullListDropsItsOldest) {
  const TableEntry user = makeEntry(77, 0, 0, 10, UserDepth, 0);
  const TableEntry found = makeEntry(77, 0, 0, 90, 9, 0);
  ASSERT_EQ(pinEntry(White, 5, user), Pinned);
  EXPECT_EQ(pinEntry(White, 5, found), CannotOverwrite);
  EXPECT_EQ(entryScore(pinnedList.slots[0].image), 10);
  unpinAll();
  for (uint32_t i = 0; i < PinnedMax; ++i) ASSERT_EQ(pinEntry(Black, i, found), Pinned);
  EXPECT_EQ(pinEntry(Black, PinnedMax, found), Pinned);
  EXPECT_EQ(pinnedList.count, PinnedMax - PinnedReleased + 1);
  EXPECT_EQ(pinnedList.slots[0].index, uint32_t(PinnedReleased));
}

// A record is loaded only when its signature equals the settings' first field. It is also refused
// for the other side when preferring open positions, for more pieces than the board has (33
// against 32), for eleven fewer (21), when marked userPinned, or when its board is far from the
// current one.
TEST_F(Learning, OnlyRecordsOfTheseSettingsAndThisGameAreLoaded) {
  PlyState& root = setupStart();
  const Move a3 = findMove(root, "a2a3");
  const LearnRecord good = recordOf(root, a3, 0x7FF, 77, 1234);  // reply bits only matter when legal
  struct Case {
    const char* name;
    LearnRecord record;
    LearnSettings settings;
    bool planted;
  } cases[] = {
      {"same settings", good, {1234, false, 0}, true},
      {"other settings", good, {1235, false, 0}, false},
      {"prefer open, other side", [&] { LearnRecord r = good; r.side = 1; return r; }(), {1234, true, 0}, false},
      {"more pieces than now", [&] { LearnRecord r = good; r.pieces = 33; return r; }(), {1234, false, 0}, false},
      {"eleven pieces fewer", [&] { LearnRecord r = good; r.pieces = 21; return r; }(), {1234, false, 0}, false},
      {"user values gone", [&] { LearnRecord r = good; r.userPinned = 1; return r; }(), {1234, false, 0}, false},
      {"far away board", [&] { LearnRecord r = good; std::memset(r.board + 16, WQueen, 48); return r; }(), {1234, false, 0}, false},
  };
  // Tables are cleared for each case so an earlier case's plant cannot pass for this one.
  for (const Case& c : cases) {
    clearHashTables();
    writeRecords({c.record});
    PlyState& ps = setupStart();
    loadLearning(position, ps, c.settings, file);
    const TableEntry e = tableBucket(ps.side, ps.key[0]).primary;
    // Planted means the entry matches this position and holds a3, not merely that something is
    // there.
    EXPECT_EQ(entryMatches(e, ps.key[1]) && entryMove(e) == a3, c.planted) << c.name;
  }
}

// The reply goes to the position after e4 with the score negated (35 to -35) and the depth one
// less (20 to 19); its move bits are stored as given.
TEST_F(Learning, AFoundRootPlantsTheReplyForThePositionAfterIt) {
  PlyState& root = setupStart();
  const Move e4 = findMove(root, "e2e4");
  writeRecords({recordOf(root, e4, 0x1234, 35, 9)});
  PlyState& ps = setupStart();
  EXPECT_TRUE(loadLearning(position, ps, {9, false, 0}, file));
  PlyState& after = setupFen(BlackToMove);
  const TableEntry reply = tableBucket(after.side, after.key[0]).primary;
  ASSERT_TRUE(entryMatches(reply, after.key[1]));
  EXPECT_EQ(entryMove(reply), 0x1234u);
  EXPECT_EQ(entryScore(reply), -35);
  EXPECT_EQ(entryDepth(reply), 19);
}

// The record with side 7 is dropped when reading, and so is the 50-byte tail. Trimming cuts only
// the tail: the file keeps three whole records, bad one included. A second trim has nothing to cut
// and returns false.
TEST_F(Learning, TornTailsAndGarbageRecordsAreLeftOut) {
  PlyState& root = setupStart();
  LearnRecord a = recordOf(root, 1, 0, 1, 1), bad = a, b = a;
  bad.side = 7;
  b.score = 2;
  writeRecords({a, bad, b}, std::string(50, '\x05'));
  const std::vector<LearnRecord> read = readLearnRecords(file);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].score, 2);
  EXPECT_TRUE(trimLearningFile(file));
  EXPECT_EQ(fs::file_size(file), 3u * LearnRecordBytes);
  EXPECT_FALSE(trimLearningFile(file));
}

// Each key1 is its index, so the kept range shows which records survive: 300000 - LearnRecordsKept
// through 299999, the last ones written. The folder still holds a single entry, so no temporary
// file is left behind.
TEST_F(Learning, ThreeHundredThousandRecordsAreCutToTheNewest) {
  LearnRecord r{};
  std::vector<LearnRecord> records(300000, r);
  for (uint32_t i = 0; i < records.size(); ++i) records[i].key1 = i;
  writeRecords(records);
  ASSERT_TRUE(trimLearningFile(file));
  ASSERT_EQ(fs::file_size(file), LearnRecordsKept * LearnRecordBytes);
  const std::vector<LearnRecord> kept = readLearnRecords(file);
  EXPECT_EQ(kept.front().key1, 300000u - LearnRecordsKept);
  EXPECT_EQ(kept.back().key1, 299999u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
