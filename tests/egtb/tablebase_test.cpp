// The tablebase interface on tables written by hand: the folder list and
// the settings file, counting of set-ups, and probes by piece lists with
// the board turned, en passant and the raw values' meaning.
#include "egtb/tablebase.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "egtb/compress.h"
#include "egtb/tbfiles.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "tb_fixture.h"

namespace {

// TBProbeList's answer: the distance, or INT_MIN when not covered.
int32_t probe(const Placement& p, int sideToMove, int ep = 0) {
  // Seeded with a value no case expects, so a probe that reported success without writing the
  // score would show up as a mismatch.
  int32_t score = 12345;
  // A false return becomes INT_MIN, which the case tables use for not covered; callers without an
  // en-passant square pass 0.
  if (!TBProbeList(p.counts, p.white, p.black, sideToMove, ep, &score)) return INT_MIN;
  return score;
}

// One stored byte as a string for writeSparse; a negative value keeps its two's-complement bits,
// so bytesOf(-40) writes 0xD8.
std::string bytesOf(int8_t b) { return std::string(1, char(b)); }

// The list mixes leading spaces, semicolons, commas, a trailing slash, an empty entry and
// backslashes, and one file name is upper case; every named folder must still be scanned.
TEST_F(TablebaseTest, EveryFolderOfTheListIsSearched) {
  const fs::path a = folder("a"), b = folder("b"), c = folder("c/sub");
  const int kqk = record("kqk"), krk = record("krk"), kpk = record("kpk"), knk = record("knk");
  writePatterned(a / "kqk.nbw", sizeOf(kqk, 0), 0);
  writePatterned(a / "kqk.nbb", sizeOf(kqk, 1), 0);
  writePatterned(b / "krk.nbw", sizeOf(krk, 0), 0);
  writePatterned(b / "KNK.NBW", sizeOf(knk, 0), 0);
  writePatterned(c / "kpk.nbb", sizeOf(kpk, 1), 0);
  std::string back = c.string();
  std::replace(back.begin(), back.end(), '/', '\\');
  const std::string list = " " + a.string() + " ;" + b.string() + "/,, " + back + ";";

  // The result is the largest piece count among the tables found, not the number of files; five
  // side files are spread over the three folders.
  EXPECT_EQ(TBInitExtern(list.c_str(), 1024), 3);
  EXPECT_TRUE(tbSidePresent(kqk, 0) && tbSidePresent(kqk, 1));
  EXPECT_TRUE(tbSidePresent(krk, 0) && !tbSidePresent(krk, 1));
  EXPECT_TRUE(tbSidePresent(knk, 0));
  EXPECT_TRUE(!tbSidePresent(kpk, 0) && tbSidePresent(kpk, 1));
  EXPECT_STREQ(tbFoundSummary(), "tablebases: found 5 tables, largest 3 pieces");
  EXPECT_STREQ(tbSkippedSummary(), "");

  // A record counts as present with both of its sides.
  uint8_t flags[TbRecordCount + 10];
  // Filled with 9 so that entries TBHasEndgames does not write stay recognisable.
  std::fill(std::begin(flags), std::end(flags), uint8_t(9));
  // Only kqk has both of its sides, so it alone gets 1; krk, with only its white file, gets 0, and
  // entries from TbRecordCount on keep their 9.
  EXPECT_EQ(TBHasEndgames(flags, TbRecordCount + 10), 0);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[kqk], 1);
  EXPECT_EQ(flags[krk], 0);
  EXPECT_EQ(flags[TbRecordCount], 9);  // n is capped
  EXPECT_EQ(TBHasEndgames(flags, kqk + 1), 1);
}

// Each case sets up and exits fully, so TBMaxPiece and the skipped summary start fresh: an empty
// list or one made only of separators skips nothing, while a missing folder is named.
TEST_F(TablebaseTest, ListWithoutUsableFolderFindsNothing) {
  const std::string missing = (root / "nowhere").string();
  const struct {
    std::string list;
    std::string skipped;
  } cases[] = {
      {"", ""},
      {" ; ,, ;", ""},
      {missing, "tablebases: folder not found (" + missing + ")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TBInitExtern(c.list.c_str(), 1024), 0) << c.list;
    EXPECT_EQ(TBMaxPiece(), 0);
    EXPECT_EQ(tbSkippedSummary(), c.skipped);
    EXPECT_EQ(TBExit(), 0);
  }
}

// Sizes below 1024 KB, including 0 and negative values, are raised to one megabyte of blocks; 2048
// KB gives 2048 << 10 bytes split into TbCacheBlockBytes blocks, and TBExit drops the count to 0.
TEST_F(TablebaseTest, CacheIsAtLeastOneMegabyte) {
  const struct {
    int32_t kb;
    int blocks;
  } cases[] = {
      {0, (1 << 20) / TbCacheBlockBytes},
      {-8, (1 << 20) / TbCacheBlockBytes},
      {1023, (1 << 20) / TbCacheBlockBytes},
      {2048, (2048 << 10) / TbCacheBlockBytes},
  };
  for (const auto& c : cases) {
    TBInitExtern("", c.kb);
    EXPECT_EQ(cacheBlockCount(), c.blocks) << c.kb;
    TBExit();
    EXPECT_EQ(cacheBlockCount(), 0);
  }
}

// Set-ups are counted: a second TBInitExtern returns the same 3 and keeps the first folder's
// tables, the first TBExit reports 1 remaining and keeps them, the second releases them and
// returns 0, and a further exit stays at 0.
TEST_F(TablebaseTest, OnlyTheFirstSetUpWorksAndTheLastExitReleases) {
  const fs::path a = folder("a");
  const int kqk = record("kqk");
  writePatterned(a / "kqk.nbw", sizeOf(kqk, 0), 0);
  const Placement p = placement("Kb6 Qc7 ka8");

  EXPECT_EQ(TBMaxPiece(), 0);
  EXPECT_EQ(probe(p, 0), INT_MIN);
  EXPECT_EQ(TBInitExtern(a.string().c_str(), 0), 3);
  EXPECT_EQ(TBInitExtern("", 0), 3);  // counted, nothing redone
  EXPECT_EQ(TBMaxPiece(), 3);
  EXPECT_EQ(TBExit(), 1);
  EXPECT_EQ(TBMaxPiece(), 3);
  // Probing still works after one exit, since a set-up is still counted.
  EXPECT_NE(probe(p, 0), INT_MIN);
  EXPECT_EQ(TBExit(), 0);
  EXPECT_EQ(TBMaxPiece(), 0);
  EXPECT_EQ(probe(p, 0), INT_MIN);
  EXPECT_FALSE(tbSidePresent(kqk, 0));
  EXPECT_EQ(TBExit(), 0);
}

// Changes into a folder and back, also when the test fails on the way.
struct WorkingFolder {
  // A member initialiser runs before the constructor body, so the previous folder is captured
  // before the change.
  fs::path saved = fs::current_path();
  explicit WorkingFolder(const fs::path& p) { fs::current_path(p); }
  // A failed ASSERT returns from the test body, and this destructor still runs, so later tests
  // start in the original folder.
  ~WorkingFolder() { fs::current_path(saved); }
};

// TBInit reads a settings file from the working folder: section and key names match in any case,
// lines may end in CRLF, keys and values may carry spaces, ';' starts a comment, and a Path in
// another section is ignored; a 600-character path finds nothing and leaves the defaults.
TEST_F(TablebaseTest, SettingsFileInTheWorkingFolder) {
  const fs::path tables = folder("tables");
  const int kqk = record("kqk");
  writePatterned(tables / "kqk.nbw", sizeOf(kqk, 0), 0);
  const struct {
    std::string text;  // empty: no settings file
    int32_t pieces;
    int blocks;
    bool verify;  // compressed blocks checked
  } cases[] = {
      {"[Engine]\nPath=/nowhere\n\n[Tablebase]\r\n; where they are\r\n  path = " + tables.string() +
           " \r\nCacheSizeKB=2048\r\nVerifyBlocks=1\r\n",
       3, (2048 << 10) / TbCacheBlockBytes, true},
      {"[TABLEBASE]\nPath=" + tables.string() + "\nVerifyBlocks=0\n", 3,
       (1 << 20) / TbCacheBlockBytes, false},
      {"[Tablebase]\nPath=" + std::string(600, 'x') + "\n", 0, (1 << 20) / TbCacheBlockBytes,
       false},
      {"", 0, (1 << 20) / TbCacheBlockBytes, false},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, named by its place in the array, so a file from one case
    // cannot leak into the next.
    const fs::path here = folder("run" + std::to_string(&c - cases));
    // Binary mode keeps the exact bytes, the \r\n line ends included.
    if (!c.text.empty()) std::ofstream(here / "Dravinel.ini", std::ios::binary) << c.text;
    // Declared after the file is written, so it is destroyed at the end of each iteration and the
    // next case starts in the original folder.
    WorkingFolder in(here);
    EXPECT_EQ(TBInit(), c.pieces) << c.text;
    EXPECT_EQ(cacheBlockCount(), c.blocks) << c.text;
    EXPECT_EQ(blockVerification(), c.verify) << c.text;
    EXPECT_EQ(TBExit(), 0);
  }
}

TEST_F(TablebaseTest, BlacksMaterialIsProbedOnTheTurnedBoard) {
  const fs::path a = folder("a");
  const int kqk = record("kqk"), kqkq = record("kqkq");
  writePatterned(a / "kqk.nbw", sizeOf(kqk, 0), 0);
  // The black-to-move file uses pattern shift 77, so a probe that read the wrong side file would
  // return a different distance.
  writePatterned(a / "kqk.nbb", sizeOf(kqk, 1), 77);
  // The symmetric table has one file; Black to move is read from it with
  // the sides exchanged and the board turned.
  const uint8_t kqkqTurned[] = {uint8_t(square("h1")), uint8_t(square("g1")), uint8_t(square("a8")),
                                uint8_t(square("b8"))};
  // kqkq has only a white-to-move file, so Black to move in Ka1 Qb1 kh8 qg8 is read with colours
  // exchanged and ranks flipped: h8 becomes h1, g8 g1, a1 a8, b1 b8.
  const uint64_t kqkqIndex = tbIndex(kqkq, 0, kqkqTurned, TbNoEnPassant);
  writeSparse(a / "kqkq.nbw", sizeOf(kqkq, 0), {{kqkqIndex, bytesOf(-40)}});
  ASSERT_EQ(TBInitExtern(a.string().c_str(), 0), 4);

  // When Black holds the queen, ranks are flipped and the side to move swaps: kb3 qc2 Ka1 with
  // Black to move reads the white-to-move entry of b6, c7, a8, and kd7 qh4 Kg6 reads that of d2,
  // h5, g3.
  const struct {
    const char* pieces;
    int sideToMove;
    int tableSide;
    int shift;
    const char* tableSquares[3];
  } cases[] = {
      {"Kb6 Qc7 ka8", 0, 0, 0, {"b6", "c7", "a8"}},
      {"Kb6 Qc7 ka8", 1, 1, 77, {"b6", "c7", "a8"}},
      // Black has the queen: the same entries on the turned board.
      {"kb3 qc2 Ka1", 1, 0, 0, {"b6", "c7", "a8"}},
      {"kb3 qc2 Ka1", 0, 1, 77, {"b6", "c7", "a8"}},
      {"Kd2 Qh5 kg3", 0, 0, 0, {"d2", "h5", "g3"}},
      {"kd7 qh4 Kg6", 1, 0, 0, {"d2", "h5", "g3"}},
  };
  for (const auto& c : cases) {
    uint8_t squares[3];
    for (int i = 0; i < 3; ++i) squares[i] = uint8_t(square(c.tableSquares[i]));
    const uint64_t index = tbIndex(kqk, c.tableSide, squares, TbNoEnPassant);
    // The expected value comes from the same pattern byte the fixture wrote at that index,
    // converted by distanceOfByte.
    EXPECT_EQ(probe(placement(c.pieces), c.sideToMove), distanceOfByte(patternByte(index, c.shift)))
        << c.pieces << " side " << c.sideToMove;
  }
  EXPECT_EQ(probe(placement("Ka1 Qb1 kh8 qg8"), 1), distanceOfByte(-40));
}

TEST_F(TablebaseTest, EnPassantRightsCountOnlyWhenAPawnCanTake) {
  const fs::path a = folder("a");
  const int kpk = record("kpk"), kpkp = record("kpkp"), kbpkp = record("kbpkp");
  // kpkp numbers en-passant positions separately and kbpkp does not; the last two cases depend on
  // that difference.
  ASSERT_TRUE(tbHasEnPassantRange(kpkp));
  ASSERT_FALSE(tbHasEnPassantRange(kbpkp));
  writePatterned(a / "kpk.nbw", sizeOf(kpk, 0), 0);
  writePatterned(a / "kpk.nbb", sizeOf(kpk, 1), 0);

  auto index = [&](int record, int side, std::vector<const char*> names, int ep) {
    uint8_t sq[TbPiecesMax];
    for (size_t i = 0; i < names.size(); ++i) sq[i] = uint8_t(square(names[i]));
    return tbIndex(record, side, sq, ep);
  };
  // kpkp has a table per side, each with its own en-passant positions.
  const uint64_t blackTakes = index(kpkp, 1, {"e1", "e4", "e8", "d4"}, square("e3"));
  const uint64_t blackIgnores = index(kpkp, 1, {"e1", "e4", "e8", "d4"}, TbNoEnPassant);
  const uint64_t whiteTakes = index(kpkp, 0, {"e1", "e5", "e8", "d5"}, square("d6"));
  // a4 and h3 are adjacent square numbers but on different ranks, so a3 gives no right and the
  // probe must read the entry without en passant.
  const uint64_t wrapped = index(kpkp, 1, {"e1", "a4", "e8", "h3"}, TbNoEnPassant);
  // The same pieces with and without the right must land on different indices before different
  // bytes are written to them.
  ASSERT_NE(blackTakes, blackIgnores);
  writeSparse(a / "kpkp.nbw", sizeOf(kpkp, 0), {{whiteTakes, bytesOf(30)}});
  writeSparse(a / "kpkp.nbb", sizeOf(kpkp, 1),
              {{blackTakes, bytesOf(10)}, {blackIgnores, bytesOf(20)}, {wrapped, bytesOf(40)}});
  const uint64_t kbpkpPlain = index(kbpkp, 1, {"e1", "c1", "e4", "e8", "d4"}, TbNoEnPassant);
  writeSparse(a / "kbpkp.nbb", sizeOf(kbpkp, 1), {{kbpkpPlain, bytesOf(50)}});
  ASSERT_GT(TBInitExtern(a.string().c_str(), 0), 0);

  // The first case expects the same position probed with no right, so a useless e3 changes
  // nothing; the final check confirms that this position is really covered.
  const struct {
    const char* pieces;
    int sideToMove;
    const char* ep;
    int32_t expected;  // INT_MIN: not covered
  } cases[] = {
      // No black pawn: the right is no right.
      {"Ke1 Pe4 ke8", 1, "e3", probe(placement("Ke1 Pe4 ke8"), 1)},
      {"Ke1 Pe4 ke8 pd4", 1, "e3", distanceOfByte(10)},
      {"Ke1 Pe4 ke8 pd4", 1, nullptr, distanceOfByte(20)},
      {"Ke1 Pe5 ke8 pd5", 0, "d6", distanceOfByte(30)},
      // h3 is not beside a4: no taking round the board's edge.
      {"Ke1 Pa4 ke8 ph3", 1, "a3", distanceOfByte(40)},
      // A table without en-passant positions cannot answer a usable right.
      {"Ke1 Bc1 Pe4 ke8 pd4", 1, nullptr, distanceOfByte(50)},
      {"Ke1 Bc1 Pe4 ke8 pd4", 1, "e3", INT_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(probe(placement(c.pieces), c.sideToMove, c.ep ? square(c.ep) : 0), c.expected)
        << c.pieces << (c.ep ? c.ep : "");
  EXPECT_NE(probe(placement("Ke1 Pe4 ke8"), 1), INT_MIN);
}

// A record whose entries are 16-bit, told by its flag or, for six pieces,
// by the file's length.
int twoByteRecord() {
  // Split records are skipped in both passes; 0 means none was found, and the caller asserts
  // against it.
  for (int r = 1; r < TbRecordCount; ++r) {
    const TbRecord& t = tbRecord(r);
    if ((t.flags & TbTwoByte) && !(t.flags & TbSplit)) return r;
  }
  for (int r = 1; r < TbRecordCount; ++r)
    if (tbRecord(r).pieceCount == 6 && !(tbRecord(r).flags & TbSplit)) return r;
  return 0;
}

// Little-endian, low byte first: -2 becomes uint16 0xFFFE and the bytes FE, FF.
std::string int16Bytes(int32_t v) { return {char(uint16_t(v) & 0xFF), char(uint16_t(v) >> 8)}; }

TEST_F(TablebaseTest, RawValuesBecomeDistancesOrNotCovered) {
  const fs::path a = folder("a");
  const int r = twoByteRecord();
  ASSERT_GT(r, 0);
  // A positive raw r reads as 32767 - r (32640 gives 127) and a negative one as -(32767 + r)
  // (-32640 gives -127); 0 stays 0, and 32767, -32767 and -32768 are not covered.
  const struct {
    int32_t raw;
    int32_t expected;  // INT_MIN: not covered
  } cases[] = {
      {0, 0},       {1, 32766},     {32766, 1},        {32640, 127},      {-1, -32766},
      {-32766, -1}, {-32640, -127}, {-32767, INT_MIN}, {-32768, INT_MIN}, {32767, INT_MIN},
  };
  std::vector<std::pair<uint64_t, std::string>> pokes;
  std::vector<std::vector<uint8_t>> positions;
  // Each later search starts 4099 indices past the last position found, so no two pokes share a
  // slot.
  uint64_t at = sizeOf(r, 0) / 3 + sizeOf(r, 0) / 1000;  // anywhere inside
  for (const auto& c : cases) {
    uint8_t sq[TbPiecesMax];
    uint64_t found;
    ASSERT_TRUE(positionNear(r, 0, at, 4099, found, sq));
    // Entries are two bytes, so the file offset is twice the position index, and the file is twice
    // the position count long.
    pokes.push_back({2 * found, int16Bytes(c.raw)});
    positions.emplace_back(sq, sq + TbPiecesMax);
    at = found + 4099;
  }
  writeSparse(a / fileName(r, 0), 2 * sizeOf(r, 0), pokes);
  ASSERT_EQ(TBInitExtern(a.string().c_str(), 0), tbRecord(r).pieceCount);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The raw entry is read back before the probe converts it, separating file reading from
    // conversion.
    EXPECT_EQ(readRawValue(r, 0, pokes[i].first / 2), cases[i].raw);
    EXPECT_EQ(probe(placementOf(r, positions[i].data()), 0), cases[i].expected) << cases[i].raw;
  }
}

TEST_F(TablebaseTest, SevenKppkpEntriesReadAsLostIn128) {
  const fs::path a = folder("a");
  const int kppkp = record("kppkp");
  // These indices are expected to read as -128 whatever byte they hold; a nearby position with the
  // same byte checks that the ordinary conversion still holds elsewhere.
  const uint64_t wrong[] = {56802428, 56811076, 56849992, 56858640, 59592489, 67775659, 71071628};
  std::vector<std::pair<uint64_t, std::string>> pokes;
  for (const uint64_t i : wrong) pokes.push_back({i, bytesOf(100)});
  uint64_t control;
  uint8_t controlSquares[TbPiecesMax];
  // The control is the first position found from just past the first listed index.
  ASSERT_TRUE(positionNear(kppkp, 1, wrong[0] + 1, 1, control, controlSquares));
  pokes.push_back({control, bytesOf(100)});
  writeSparse(a / "kppkp.nbb", sizeOf(kppkp, 1), pokes);
  ASSERT_EQ(TBInitExtern(a.string().c_str(), 0), 5);

  for (const uint64_t i : wrong) {
    uint8_t sq[TbPiecesMax];
    int ep;
    // Each index must decode to a position that encodes back to itself, so the probe reaches
    // exactly that entry.
    ASSERT_TRUE(tbPositionAt(kppkp, 1, i, sq, &ep)) << i;
    ASSERT_EQ(tbIndex(kppkp, 1, sq, ep), i);
    EXPECT_EQ(probe(placementOf(kppkp, sq), 1), -128) << i;
  }
  EXPECT_EQ(probe(placementOf(kppkp, controlSquares), 1), distanceOfByte(100));
}

}  // namespace
