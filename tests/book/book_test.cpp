// The book file: candidate lists, the draw, the binary search over files
// good and bad, the probe's legality check, and the safe writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "book/book.h"

namespace {

namespace fs = std::filesystem;

class BookFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps tests running in parallel processes from sharing a
    // directory.
    dir = fs::temp_directory_path() / ("quenwald-book-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  void writeBytes(const std::string& file, const std::string& bytes) const {
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // Returns the records that readBookEntries finds for key in the file, opened for binary reading.
  std::vector<BookRecord> entries(const std::string& file, uint32_t key) const {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    std::vector<BookRecord> r = readBookEntries(f, key);
    std::fclose(f);
    return r;
  }
  fs::path dir;
};

BookRecord record(uint32_t key, int from, int to, int weight) {
  return {key, uint8_t(from), uint8_t(to), 0, int8_t(weight)};
}

TEST(BookCandidates, WeightsGiveCopiesSquaredOrNot) {
  struct Case {
    std::vector<int> weights;
    bool square;
    std::vector<int> copies;  // per record
  } cases[] = {
      {{3, 1}, true, {9, 1}},        // e2e4 weight 3, d2d4 weight 1
      {{3, 1}, false, {3, 1}},
      {{0, -4, 2}, true, {0, 0, 4}},  // below 1: never a candidate
      {{12, 127}, true, {121, 121}},  // beyond the format: counted as 11
  };
  for (const Case& c : cases) {
    std::vector<BookRecord> records;
    // All records share key 7 and differ by from-square, from 10 upward, which is how copies are
    // counted per record.
    for (size_t i = 0; i < c.weights.size(); ++i) records.push_back(record(7, 10 + int(i), 30, c.weights[i]));
    std::vector<BookMove> out(BookCandidatesMax);
    const int n = buildBookCandidates(records, c.square, out.data(), BookCandidatesMax);
    for (size_t i = 0; i < c.weights.size(); ++i)
      EXPECT_EQ(std::count_if(out.begin(), out.begin() + n,
                              [&](const BookMove& m) { return m.from == 10 + int(i); }),
                c.copies[i])
          << "weight " << c.weights[i];
  }
}

TEST(BookCandidates, AFullListStopsAtItsCapacity) {
  std::vector<BookRecord> records(300, record(7, 12, 28, 11));
  std::vector<BookMove> out(1000);
  // 300 records of weight 11 squared would be 36300 copies, so the count stops at the 1000 the
  // caller allows.
  EXPECT_EQ(buildBookCandidates(records, true, out.data(), 1000), 1000);
}

TEST(BookDraw, OneStepOfTheClassicGenerator) {
  // The first value after seeding with 0 and with 1 is 38 and 41.
  EXPECT_EQ(drawBookCandidate(0, 32768), 38);
  EXPECT_EQ(drawBookCandidate(1, 32768), 41);
  // With bound 10, the seed-1 value 41 reduces to 41 mod 10 = 1; with bound 32768, the values 38
  // and 41 are unchanged.
  EXPECT_EQ(drawBookCandidate(1, 10), 1);
  for (uint32_t seed : {5u, 0xFFFFFFFFu, 123456789u}) EXPECT_LT(drawBookCandidate(seed, 3), 3);
}

TEST_F(BookFiles, WrittenSortedAndFoundByKeyEvenWithATrailingPartRecord) {
  std::vector<BookRecord> records = {record(50, 1, 2, 1), record(7, 3, 4, 2), record(0xFFFFFFFF, 5, 6, 3),
                                     record(50, 7, 8, 4), record(9, 9, 10, 5), record(50, 11, 12, 6)};
  std::string error;
  ASSERT_TRUE(writeBookFile(path("b.pbk"), records, error)) << error;
  // The file holds whole records only; two records later take 16 bytes, so BookRecordBytes is 8.
  ASSERT_EQ(fs::file_size(path("b.pbk")), records.size() * BookRecordBytes);
  std::ifstream in(path("b.pbk"), std::ios::binary);
  std::vector<uint32_t> keys;
  uint8_t bytes[BookRecordBytes];
  while (in.read(reinterpret_cast<char*>(bytes), BookRecordBytes)) keys.push_back(decodeBookRecord(bytes).key);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  in.close();

  EXPECT_EQ(entries(path("b.pbk"), 50).size(), 3u);
  // The largest key sits in the last record and is still found.
  EXPECT_EQ(entries(path("b.pbk"), 0xFFFFFFFF).size(), 1u);
  EXPECT_TRUE(entries(path("b.pbk"), 8).empty());
  // Five stray bytes at the end are no record.
  std::ofstream(path("b.pbk"), std::ios::binary | std::ios::app).write("\x32\0\0\0\x01", 5);
  EXPECT_EQ(entries(path("b.pbk"), 50).size(), 3u);
}

TEST_F(BookFiles, EmptyAndRandomFilesGiveNothingOrWhateverTheyHoldWithoutHarm) {
  writeBytes(path("empty.pbk"), "");
  EXPECT_TRUE(entries(path("empty.pbk"), 0).empty());
  std::mt19937 rng(7);
  // 4099 bytes are 512 whole records plus three stray bytes, in no order, so whatever comes back
  // need only carry the key asked for; the fixed seed makes the noise the same on each run.
  std::string noise(4099, '\0');
  for (char& c : noise) c = char(rng());
  writeBytes(path("noise.pbk"), noise);
  for (uint32_t key : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    for (const BookRecord& r : entries(path("noise.pbk"), key)) EXPECT_EQ(r.key, key);
  }
}

TEST_F(BookFiles, AnUnwritablePathFailsAndLeavesNothing) {
  std::string error;
  EXPECT_FALSE(writeBookFile(path("missing/b.pbk"), {record(1, 1, 2, 1)}, error));
  EXPECT_NE(error, "");
  // The missing directory is not created on the way.
  EXPECT_FALSE(fs::exists(path("missing")));
  // Over an existing book, the old one stays until the new one is whole.
  ASSERT_TRUE(writeBookFile(path("b.pbk"), {record(1, 1, 2, 1)}, error));
  ASSERT_TRUE(writeBookFile(path("b.pbk"), {record(2, 1, 2, 1), record(3, 1, 2, 1)}, error));
  EXPECT_EQ(fs::file_size(path("b.pbk")), 16u);
  // One directory entry means the replace left no temporary file beside the book.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(BookFiles, TheProbePlaysOnlyLegalRootMoves) {
  PlyState& root = setupStart();
  const std::vector<Move> legal = legalMoves(root);
  std::vector<Move> list = legal;
  // probeBook takes the legal moves as a list ended by 0.
  list.push_back(0);
  const uint32_t key = bookKey(root);
  const Move e4 = findMove(root, "e2e4");
  std::string error;

  // e2e5 is no legal move here (a key collision would look like this).
  ASSERT_TRUE(writeBookFile(path("bad.pbk"), {record(key, 13, 37, 5)}, error));
  EXPECT_EQ(probeBook(root, list.data(), path("bad.pbk").c_str()), 0u);
  ASSERT_TRUE(writeBookFile(path("good.pbk"), {makeBookRecord(key, e4, 1)}, error));
  // A record built from e4 brings back the generator's own word.
  EXPECT_EQ(probeBook(root, list.data(), path("good.pbk").c_str()), e4);
  // Weights below 1 only: not in the book.
  ASSERT_TRUE(writeBookFile(path("zero.pbk"), {makeBookRecord(key, e4, 0)}, error));
  EXPECT_EQ(probeBook(root, list.data(), path("zero.pbk").c_str()), 0u);
  // A missing file also gives 0.
  EXPECT_EQ(probeBook(root, list.data(), path("none.pbk").c_str()), 0u);
  // The key tells the sides apart.
  ASSERT_TRUE(writeBookFile(path("black.pbk"), {makeBookRecord(key ^ BookBlackToMove, e4, 1)}, error));
  EXPECT_EQ(probeBook(root, list.data(), path("black.pbk").c_str()), 0u);
}

}  // namespace
