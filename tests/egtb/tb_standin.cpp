// Stand-in for the record list and the index while they are written
// elsewhere: a handful of records at numbers of the right piece count and
// a plain base-64 index. The file tests never depend on its numbering.
// Delete this file once egtb/tbrecords.cpp and egtb/tbindex.cpp exist.
#include <cstring>

#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"

namespace {

// Indexed by record number. Numbers absent from Entries keep an empty name, which tbRecordOf
// skips.
TbRecord records[TbRecordCount];

struct Entry {
  int number;
  const char* name;
  uint8_t flags;
};

constexpr Entry Entries[] = {
    {1, "kqk", 0},
    {2, "krk", 0},
    {3, "kbk", 0},
    {4, "knk", 0},
    {5, "kpk", 0},
    {6, "kqkq", TbSymmetric},
    {7, "kpkp", TbSymmetric},
    {36, "kppkp", 0},
    {37, "kbpkp", 0},
    {146, "kqrkqr", TbSymmetric | TbSplit},
    {147, "kqbkqn", 0},
    {148, "kqqqkq", TbTwoByte},
};

int kindOfLetter(char c) {
  switch (c) {
    case 'p':
      return TbPawn;
    case 'n':
      return TbKnight;
    case 'b':
      return TbBishop;
    case 'r':
      return TbRook;
    case 'q':
      return TbQueen;
    default:
      return TbKingKind;
  }
}

uint64_t power64(int n) { return uint64_t(1) << (6 * n); }

}  // namespace

void initTbRecords() {
  // Record 1 is in Entries, so a name there means the table is already filled, and a second call
  // changes nothing.
  if (records[1].name[0]) return;
  for (const Entry& e : Entries) {
    TbRecord& r = records[e.number];
    std::strcpy(r.name, e.name);
    r.flags = e.flags;
    r.pieceCount = uint8_t(std::strlen(e.name));
    // side starts at -1, so the first 'k' makes it 0 and the second 1. For example, "kbpkp" counts
    // a bishop and a pawn for side 0 and a pawn for side 1.
    int side = -1;
    for (const char* c = e.name; *c; ++c) {
      if (*c == 'k') {
        ++side;
        continue;
      }
      ++r.counts[5 * side + kindOfLetter(*c) - 1];
    }
  }
}

void initTbIndex() {
  initTbRecords();
  for (const Entry& e : Entries) {
    TbRecord& r = records[e.number];
    // 64^pieceCount slots, kpkp twice that for its en-passant half, and split records just over
    // 2^31 bytes.
    uint64_t size = power64(r.pieceCount);
    if (tbHasEnPassantRange(e.number)) size *= 2;
    if (e.flags & TbSplit) size = (uint64_t(1) << 31) + 5000;
    r.size[0] = r.size[1] = size;
  }
}

const TbRecord& tbRecord(int number) { return records[number]; }

int tbRecordOf(const int32_t* counts) {
  for (int n = 1; n < TbRecordCount; ++n) {
    const TbRecord& r = records[n];
    if (!r.name[0]) continue;
    bool same = true, swapped = true;
    for (int i = 0; i < 10; ++i) {
      same = same && counts[i] == r.counts[i];
      // swapped compares each entry with the other side's count, so reversed sides find the record
      // as -n. same is tested first, so symmetric records come back positive.
      swapped = swapped && counts[(i + 5) % 10] == r.counts[i];
    }
    if (same) return n;
    if (swapped) return -n;
  }
  return 0;
}

int tbRecordByName(const char* name) {
  for (int n = 1; n < TbRecordCount; ++n)
    if (std::strcmp(records[n].name, name) == 0) return n;
  return 0;
}

uint64_t tbIndex(int record, int side, const uint8_t* squares, int ep) {
  (void)side;
  const TbRecord& r = records[record];
  uint64_t index = 0;
  // Squares are base-64 digits, the first most significant: kqk with {0, 4, 2} gives 4 * 64 + 2 =
  // 258. Six-piece indexes are reduced modulo the size, and en-passant kpkp positions move into
  // the upper half.
  for (int i = 0; i < r.pieceCount; ++i) index = index * 64 + squares[i];
  if (r.pieceCount == 6) index %= r.size[0];
  if (tbHasEnPassantRange(record) && ep != TbNoEnPassant) index += power64(r.pieceCount);
  return index;
}

bool tbHasEnPassantRange(int record) { return std::strcmp(records[record].name, "kpkp") == 0; }

bool tbPositionAt(int record, int side, uint64_t index, uint8_t* squares, int* ep) {
  (void)side;
  const TbRecord& r = records[record];
  // Decoding starts from the last piece, so 258 for kqk gives {0, 4, 2}. The en-passant half is
  // rejected, and two pieces on one square leave the slot empty.
  if (index >= power64(r.pieceCount)) return false;
  for (int i = r.pieceCount - 1; i >= 0; --i, index /= 64) squares[i] = uint8_t(index % 64);
  for (int i = 0; i < r.pieceCount; ++i)
    for (int j = 0; j < i; ++j)
      if (squares[i] == squares[j]) return false;
  *ep = TbNoEnPassant;
  return true;
}

bool tbLegalPlacement(int, int, const uint8_t*, int) { return true; }
