// Table files and the block cache: which files count, how their bytes
// read, split tables, caches of any size shared by threads, and files that
// go bad after they were registered.
#include "egtb/tbfiles.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "egtb/compress.h"
#include "egtb/tablebase.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "tb_fixture.h"

namespace {

// Two files have the right length. The short, long and empty ones are named as skipped, after the
// missing second folder of the ';'-separated list. TBInitExtern is expected to return 3, the piece
// count of the largest table accepted.
TEST_F(TablebaseTest, FilesOfTheWrongLengthAreSkippedAndNamed) {
  const fs::path a = folder("a");
  const int kqk = record("kqk"), krk = record("krk"), kbk = record("kbk"), knk = record("knk");
  writePatterned(a / "kqk.nbw", sizeOf(kqk, 0), 0);
  writePatterned(a / "kqk.nbb", sizeOf(kqk, 1) - 1, 0);
  writePatterned(a / "krk.nbw", sizeOf(krk, 0) + 1, 0);
  writePatterned(a / "kbk.nbw", 0, 0);
  writePatterned(a / "knk.nbb", sizeOf(knk, 1), 0);
  const std::string missing = (root / "gone").string();
  const std::string list = a.string() + ";" + missing;

  EXPECT_EQ(TBInitExtern(list.c_str(), 0), 3);
  EXPECT_TRUE(tbSidePresent(kqk, 0));
  EXPECT_FALSE(tbSidePresent(kqk, 1));
  EXPECT_FALSE(tbSidePresent(krk, 0));
  EXPECT_FALSE(tbSidePresent(kbk, 0));
  EXPECT_TRUE(tbSidePresent(knk, 1));
  EXPECT_STREQ(tbFoundSummary(), "tablebases: found 2 tables, largest 3 pieces");
  const std::string skipped = tbSkippedSummary();
  EXPECT_EQ(
      skipped.rfind(
          "tablebases: folder not found (" + missing + "); 3 files of wrong size skipped (", 0),
      0u)
      << skipped;
  for (const char* name : {"kqk.nbb", "krk.nbw", "kbk.nbw"})
    EXPECT_NE(skipped.find(name), std::string::npos) << name << " in " << skipped;
  EXPECT_EQ(skipped.find('\n'), std::string::npos);
}

TEST_F(TablebaseTest, BytesReadAsRawValues) {
  const fs::path a = folder("a");
  const int kqk = record("kqk");
  // Each byte reads as rawOfByte gives for its signed value. For example, 128 is -128 and reads
  // 32640, 129 is -127 and reads -32640, and 255 is -1 and reads -32641.
  const struct {
    uint8_t byte;
    int32_t raw;
  } cases[] = {
      {0, 0},       {1, 32641},    {126, 32766},  {127, TbEntryUnavailable},
      {128, 32640}, {129, -32640}, {130, -32766}, {255, -32641},
  };
  std::vector<std::pair<uint64_t, std::string>> pokes;
  for (size_t i = 0; i < std::size(cases); ++i)
    pokes.push_back({i * 1000, std::string(1, char(cases[i].byte))});
  writeSparse(a / "kqk.nbw", sizeOf(kqk, 0), pokes);
  ASSERT_TRUE(registerDirectory(a.string().c_str(), kqk, 0));
  // With no cache, every read goes to the file.
  initCache(nullptr, 0);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(readRawValue(kqk, 0, i * 1000), cases[i].raw) << int(cases[i].byte);
  // Past the end is no entry, and no reason to drop the table.
  EXPECT_EQ(readRawValue(kqk, 0, sizeOf(kqk, 0)), TbEntryUnavailable);
  // A block number one past the last block is also no entry.
  EXPECT_EQ(readEntry(kqk, 0, uint32_t(sizeOf(kqk, 0) / TbBlockSize + 1), 0), TbEntryUnavailable);
  EXPECT_TRUE(tbSidePresent(kqk, 0));
  // The folder holds no kqk.nbb, so the other side cannot be registered from it.
  EXPECT_FALSE(registerDirectory(a.string().c_str(), kqk, 1));
}

TEST_F(TablebaseTest, SixPieceFileOfDoubleLengthHoldsTwoByteEntries) {
  int r = 0;
  // Takes the first six-piece record with neither flag. Its file may hold one or two bytes per
  // entry, told apart by the file's length.
  for (int n = 1; n < TbRecordCount && !r; ++n)
    if (tbRecord(n).pieceCount == 6 && !(tbRecord(n).flags & (TbSplit | TbTwoByte))) r = n;
  ASSERT_GT(r, 0);
  const uint64_t size = sizeOf(r, 0), last = size - 1;
  const fs::path one = folder("one"), two = folder("two");
  // In the one-byte file, 0x01 at 5 reads 32641, 0x80 at 6 reads 32640, and 0x81 at the last entry
  // reads -32640.
  writeSparse(one / fileName(r, 0), size, {{5, "\x01\x80"}, {last, "\x81"}});
  // The double-length file holds little-endian pairs. Bytes 01 80 at offset 10 make entry 5
  // 0x8001, which is -32767 as int16; 39 30 at 2 * last make 0x3039 = 12345.
  writeSparse(two / fileName(r, 0), 2 * size, {{10, "\x01\x80"}, {2 * last, "\x39\x30"}});

  ASSERT_TRUE(registerDirectory(one.string().c_str(), r, 0));
  initCache(nullptr, 0);
  EXPECT_EQ(readRawValue(r, 0, 5), 32641);
  EXPECT_EQ(readRawValue(r, 0, 6), 32640);
  EXPECT_EQ(readRawValue(r, 0, last), -32640);
  // Forgetting the files lets the same record register from the other folder; the cache stays off.
  forgetAllFiles();
  ASSERT_TRUE(registerDirectory(two.string().c_str(), r, 0));
  EXPECT_EQ(readRawValue(r, 0, 5), int16_t(0x8001));
  EXPECT_EQ(readRawValue(r, 0, last), 12345);
  EXPECT_EQ(readRawValue(r, 0, size), TbEntryUnavailable);
}

// A split table's pieces: 2^31 bytes each, the last the remainder.
TEST_F(TablebaseTest, SplitTablesReadAcrossTheirPieces) {
  int r = 0;
  for (int n = 1; n < TbRecordCount && !r; ++n)
    if ((tbRecord(n).flags & TbSplit) && !(tbRecord(n).flags & TbTwoByte)) r = n;
  ASSERT_GT(r, 0);
  const uint64_t size = sizeOf(r, 0), piece = TbSplitPieceBytes;
  ASSERT_GT(size, piece);
  // The piece count is rounded up: a size of 2^31 + 5000 with 2^31-byte pieces gives 2, the second
  // 5000 bytes long.
  const int pieces = int((size + piece - 1) / piece);
  auto pieceName = [&](int p) {
    return std::string(tbRecord(r).name) + "." + char(p < 10 ? '0' + p : 'a' + p - 10) + ".nbw";
  };
  const struct {
    const char* what;
    int brokenPiece;  // -1: none
    bool missing;     // else one byte short
    const char* skipped;
  } cases[] = {
      {"whole", -1, false, ""},
      {"second piece missing", 1, true, "1 incomplete split table skipped ("},
      {"last piece short", pieces - 1, false, "1 file of wrong size skipped ("},
  };
  for (const auto& c : cases) {
    const fs::path dir = folder(c.what);
    for (int p = 0; p < pieces; ++p) {
      const uint64_t length = p + 1 < pieces ? piece : size - piece * (pieces - 1);
      std::vector<std::pair<uint64_t, std::string>> pokes;
      // Pokes mark both ends of piece 0, the start of piece 1 (global index `piece`) and the last
      // byte of the last piece. With two pieces, piece 1 gets both the 7 and the 8.
      if (p == 0) pokes = {{0, "\x05"}, {piece - 1, "\x06"}};
      if (p == 1) pokes = {{0, "\x07"}};
      if (p == pieces - 1) pokes.push_back({length - 1, "\x08"});
      if (p == c.brokenPiece && c.missing) continue;
      if (p == c.brokenPiece) pokes.clear();  // a poke at the end would restore the length
      writeSparse(dir / pieceName(p), p == c.brokenPiece ? length - 1 : length, pokes);
    }
    // The folder holds only this table, so init returns its piece count when whole and 0 when it
    // was skipped.
    ASSERT_EQ(TBInitExtern(dir.string().c_str(), 0), c.brokenPiece < 0 ? tbRecord(r).pieceCount : 0)
        << c.what;
    EXPECT_EQ(tbSidePresent(r, 0), c.brokenPiece < 0) << c.what;
    const std::string skipped = tbSkippedSummary();
    if (c.brokenPiece < 0) {
      EXPECT_EQ(skipped, "");
      EXPECT_EQ(readRawValue(r, 0, 0), rawOfByte(5));
      EXPECT_EQ(readRawValue(r, 0, piece - 1), rawOfByte(6));
      EXPECT_EQ(readRawValue(r, 0, piece), rawOfByte(7));
      EXPECT_EQ(readRawValue(r, 0, size - 1), rawOfByte(8));
    } else {
      EXPECT_NE(skipped.find(c.skipped + pieceName(c.brokenPiece) + ")"), std::string::npos)
          << skipped;
    }
    // TBExit returning 0 shows nothing is left set up before the next case's folder is registered.
    EXPECT_EQ(TBExit(), 0);
  }
}

// Bytes of the two tables readInTurns reads. Compressed, a pattern of
// literals and short matches, so that blocks decode a little at a time.
int8_t turnByte(uint64_t index, int shift, bool compressed) {
  if (!compressed) return patternByte(index, shift);
  // Dividing by 3 makes runs of three equal bytes, and the multiply and xor-shift spread the runs
  // over -3..3, never the unreadable 127.
  uint64_t x = (index / 3 + uint64_t(shift)) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return int8_t(int(x % 7) - 3);
}

// The two tables readInTurns reads, registered from `a`, plain or compressed.
void registerTurnTables(const fs::path& a, int first, int second, bool compressed) {
  // The tables are written under the fixed names kqk.nbw and krk.nbw, so `first` and `second` must
  // be those records; compressed files get .emd appended.
  for (const auto& [record, shift, name] :
       {std::tuple{first, 0, "kqk.nbw"}, std::tuple{second, 100, "krk.nbw"}}) {
    std::string data(sizeOf(record, 0), '\0');
    for (uint64_t i = 0; i < data.size(); ++i) data[i] = char(turnByte(i, shift, compressed));
    if (compressed)
      data = compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    std::ofstream(a / (std::string(name) + (compressed ? ".emd" : "")), std::ios::binary)
        .write(data.data(), std::streamsize(data.size()));
    // An ASSERT inside a void helper only returns from it, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(registerDirectory(a.string().c_str(), record, 0));
  }
}

// Two tables read in turn, each read in another block than the last.
void readInTurns(int first, int second, int reads, bool compressed) {
  for (int i = 0; i < reads; ++i) {
    const int r = i % 2 ? second : first;
    const int shift = i % 2 ? 100 : 0;
    // Reads step by 9001 entries. Read 0 is entry 17 of the first table, read 1 is 9018 of the
    // second and read 2 is 18019 of the first, each taken modulo the table size.
    const uint64_t index = (uint64_t(i) * 9001 + 17) % sizeOf(r, 0);
    ASSERT_EQ(readRawValue(r, 0, index), rawOfByte(turnByte(index, shift, compressed))) << i;
  }
}

TEST_F(TablebaseTest, CachesOfAnySizeReadTheSame) {
  const int kqk = record("kqk"), krk = record("krk");
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    const fs::path a = folder(compressed ? "c" : "a");
    ASSERT_NO_FATAL_FAILURE(registerTurnTables(a, kqk, krk, compressed));
    const struct {
      size_t bytes;
      int blocks;
    } cases[] = {{0, 0}, {31, 0}, {TbCacheBlockBytes, 1}, {3 * TbCacheBlockBytes + 100, 3}};
    for (const auto& c : cases) {
      std::vector<char> memory(c.bytes + 1);
      // Memory need not be aligned for the blocks.
      ASSERT_EQ(initCache(memory.data() + 1, c.bytes), c.blocks);
      readInTurns(kqk, krk, 400, compressed);
      readInTurns(kqk, krk, 400, compressed);  // the same blocks again, cached where they fit
      initCache(nullptr, 0);
    }
    // Forgetting the plain files lets the compressed ones register under the same records.
    forgetAllFiles();
  }
}

// Compressed blocks are cached as far as they were decoded and grow when a
// later entry is wanted, from many threads at once.
TEST_F(TablebaseTest, ThreadsShareASmallCache) {
  const int kqk = record("kqk"), krk = record("krk");
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    const fs::path a = folder(compressed ? "c" : "a");
    ASSERT_NO_FATAL_FAILURE(registerTurnTables(a, kqk, krk, compressed));
    std::vector<char> memory(3 * TbCacheBlockBytes);
    ASSERT_EQ(initCache(memory.data(), memory.size()), 3);

    constexpr int Threads = 4, Reads = 3000;
    int wrong[Threads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
      threads.emplace_back([&, t] {
        // Each thread runs its own linear congruential sequence from its own seed, so threads read
        // differently and every run repeats. Bit 60 picks the table and the bits from 20 up pick
        // the entry.
        uint64_t state = 0x9E3779B97F4A7C15ull * uint64_t(t + 1);
        for (int i = 0; i < Reads; ++i) {
          state = state * 6364136223846793005ull + 1442695040888963407ull;
          const int r = (state >> 60) & 1 ? krk : kqk;
          const uint64_t index = (state >> 20) % sizeOf(r, 0);
          // Each thread counts only into its own slot, so no counter is shared between threads.
          wrong[t] += readRawValue(r, 0, index) !=
                      rawOfByte(turnByte(index, r == krk ? 100 : 0, compressed));
          // Every 500 reads a thread closes all files while others are reading, so reads must
          // reopen them.
          if (i % 500 == 0) closeAllFiles();
        }
      });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    initCache(nullptr, 0);
    forgetAllFiles();
  }
}

TEST_F(TablebaseTest, FileThatGoesBadReadsAsNotCovered) {
  const int kqk = record("kqk");
  const uint64_t size = sizeOf(kqk, 0);
  ASSERT_GT(size, uint64_t(TbBlockSize));
  // One position in the first block, one past it.
  uint64_t early, late;
  uint8_t earlySquares[3], lateSquares[3];
  // Searching up from 0 and down from the last entry gives one slot inside the first block and one
  // past it, as the two ASSERTs below check.
  ASSERT_TRUE(positionNear(kqk, 0, 0, 1, early, earlySquares));
  ASSERT_TRUE(positionNear(kqk, 0, size - 1, -1, late, lateSquares));
  ASSERT_LT(early, uint64_t(TbBlockSize));
  ASSERT_GE(late, uint64_t(TbBlockSize));
  const Placement earlyPlacement = placementOf(kqk, earlySquares);
  const Placement latePlacement = placementOf(kqk, lateSquares);
  // TBProbeList is expected to return 1 for a readable position and 0 once the table has gone bad.
  auto probe = [](const Placement& p) {
    int32_t score;
    return TBProbeList(p.counts, p.white, p.black, 0, 0, &score);
  };

  const struct {
    const char* what;
    bool openFirst;
    bool remove;  // else cut to one block
  } cases[] = {
      {"removed", false, true},
      {"cut before the first read", false, false},
      {"cut while open", true, false},
  };
  for (const auto& c : cases) {
    const fs::path dir = folder(c.what);
    writePatterned(dir / "kqk.nbw", size, 0);
    // The folder's only table has three pieces.
    ASSERT_EQ(TBInitExtern(dir.string().c_str(), 0), 3);
    if (c.openFirst) {
      // Here the file is already open from a read of the first block before it is cut.
      EXPECT_EQ(probe(earlyPlacement), 1) << c.what;
    } else {
      TBNewGame();
    }
    if (c.remove)
      fs::remove(dir / "kqk.nbw");
    else
      fs::resize_file(dir / "kqk.nbw", TbBlockSize);
    // A read past the cut or from the removed file fails, and the whole side then counts as
    // absent. Even the early position, whose block remains, reads 0.
    EXPECT_EQ(probe(latePlacement), 0) << c.what;
    EXPECT_FALSE(tbSidePresent(kqk, 0)) << c.what;
    EXPECT_EQ(probe(earlyPlacement), 0) << c.what;
    EXPECT_EQ(TBExit(), 0);
  }
}

}  // namespace
