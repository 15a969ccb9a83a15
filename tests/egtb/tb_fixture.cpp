/*
 * Writes table files and builds positions for the tablebase tests, and gives each test a fresh
 * scratch folder. Files are filled with patternByte's repeating values, or left as zeros with a
 * few bytes poked in, and rawOfByte gives what a read of each stored byte should return. Positions
 * come from a piece string or from a record's square list, and both end as Placement arrays for
 * TBProbeList. SetUp loads records and index before a test body runs; TearDown releases set-ups,
 * files and cache before deleting the folder.
 */
#include "tb_fixture.h"

#include <unistd.h>

#include <fstream>

#include "egtb/tablebase.h"
#include "egtb/tbfiles.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"

int8_t patternByte(uint64_t index, int shift) { return int8_t(int((index + shift) % 253) - 126); }

// Positive bytes land above 32640 and negative ones below -32640. For example, 1 gives 32641, 126
// gives 32766 and -1 gives -32641, while the codes -128 and -127 give 32640 and -32640.
int32_t rawOfByte(int8_t b) {
  if (b == 0) return 0;
  if (b == 127) return TbEntryUnavailable;
  if (b == -127) return -32640;
  if (b == -128) return 32640;
  return b > 0 ? 32640 + b : b - 32640;
}

int32_t distanceOfByte(int8_t b) {
  const int32_t raw = rawOfByte(b);
  return raw == 0 ? 0 : raw > 0 ? 32767 - raw : -32767 - raw;
}

void writePatterned(const fs::path& path, uint64_t bytes, int shift) {
  std::string data(bytes, '\0');
  for (uint64_t i = 0; i < bytes; ++i) data[i] = char(patternByte(i, shift));
  std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(bytes));
}

void writeSparse(const fs::path& path, uint64_t bytes,
                 const std::vector<std::pair<uint64_t, std::string>>& pokes) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, bytes);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [at, text] : pokes) {
    out.seekp(std::streamoff(at));
    out.write(text.data(), std::streamsize(text.size()));
  }
}

int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Each token is a letter and a square, as in "Kb6 Qc7 ka8". The king takes slot 0 of its side
// (white[0] = 41). Kind k of "kpnbrq" fills slots 4k..4k+3 in the order met, counted in
// counts[k-1] for White or counts[k+4] for Black. So the queen on c7 goes to white[20] = 50 with
// counts[4] = 1.
Placement placement(const char* pieces) {
  Placement p;
  for (const char* c = pieces; *c;) {
    if (*c == ' ') {
      ++c;
      continue;
    }
    const bool white = *c >= 'A' && *c <= 'Z';
    const int group = std::string("kpnbrq").find(char(white ? *c - 'A' + 'a' : *c));
    const int sq = square(c + 1);
    int32_t* groups = white ? p.white : p.black;
    if (group == 0) {
      groups[0] = sq;
    } else {
      int32_t& count = p.counts[(white ? 0 : 5) + group - 1];
      groups[4 * group + count++] = sq;
    }
    c += 3;
  }
  return p;
}

// Squares are consumed as side 0's king, then its pieces from TbQueen down to TbPawn as the record
// counts them, then side 1 the same way, so `squares` must follow that order.
Placement placementOf(int record, const uint8_t* squares) {
  const TbRecord& r = tbRecord(record);
  Placement p;
  int n = 0;
  for (int side = 0; side < 2; ++side) {
    int32_t* groups = side == 0 ? p.white : p.black;
    groups[0] = squares[n++];
    for (int group = TbQueen; group >= TbPawn; --group)
      for (int i = 0; i < r.counts[5 * side + group - 1]; ++i) {
        groups[4 * group + i] = squares[n++];
        ++p.counts[5 * side + group - 1];
      }
  }
  return p;
}

bool positionNear(int record, int side, uint64_t index, int64_t step, uint64_t& found,
                  uint8_t* squares) {
  // A negative step is added as its unsigned image, so the index walks down. Stepping below 0
  // wraps to a huge index, and the size check ends the search.
  for (int tries = 0; tries < 500; ++tries, index += uint64_t(step)) {
    int ep = TbNoEnPassant;
    if (index >= tbRecord(record).size[side]) return false;
    if (tbPositionAt(record, side, index, squares, &ep) && ep == TbNoEnPassant &&
        tbLegalPlacement(record, side, squares, ep) &&
        tbIndex(record, side, squares, ep) == index) {
      found = index;
      return true;
    }
  }
  return false;
}

void TablebaseTest::SetUp() {
  root = fs::path(::testing::TempDir()) /
         ("quenwald_tb_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root);
  initTbRecords();
  initTbIndex();
}

void TablebaseTest::TearDown() {
  // TBExit is called until it stops returning a positive count, so a test that set up more than
  // once is still fully released before files are forgotten and the cache dropped.
  while (TBExit() > 0) {
  }
  forgetAllFiles();
  initCache(nullptr, 0);
  fs::remove_all(root);
}

fs::path TablebaseTest::folder(const std::string& name) {
  const fs::path p = root / name;
  fs::create_directories(p);
  return p;
}

int TablebaseTest::record(const char* name) {
  const int r = tbRecordByName(name);
  EXPECT_GT(r, 0) << name;
  return r;
}

uint64_t sizeOf(int record, int side) { return tbRecord(record).size[side]; }

std::string fileName(int record, int side) {
  return std::string(tbRecord(record).name) + (side == 0 ? ".nbw" : ".nbb");
}
