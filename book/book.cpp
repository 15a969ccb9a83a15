/*
 * Reads, writes and probes the opening book of 8-byte little-endian records sorted by key.
 * probeBook opens the file, readBookEntries binary-searches it for the root's key and gathers that
 * key's run, buildBookCandidates repeats each move by its squared weight, drawBookCandidate picks
 * one from the tick count, and the pick is matched against the root moves. writeBookFile produces
 * the sorted order the search relies on.
 */
#include "book/book.h"

#include <algorithm>
#include <tuple>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"

BookRecord makeBookRecord(uint32_t key, Move m, int weight) {
  // Weights outside the int8 range are clamped, e.g. 300 is stored as 127 and -200 as -128.
  return {key, uint8_t(moveFrom(m)), uint8_t(moveTo(m)), uint8_t(movePromotion(m)),
          int8_t(std::clamp(weight, -128, 127))};
}

bool sameBookMove(const BookMove& b, Move m) {
  return b.from == moveFrom(m) && b.to == moveTo(m) && b.promotion == movePromotion(m);
}

void encodeBookRecord(const BookRecord& r, uint8_t out[BookRecordBytes]) {
  // Key bytes go lowest first, e.g. 0x12345678 is written 78 56 34 12; the weight byte keeps its
  // two's-complement pattern.
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(r.key >> (8 * i));
  out[4] = r.from;
  out[5] = r.to;
  out[6] = r.promotion;
  out[7] = uint8_t(r.weight);
}

BookRecord decodeBookRecord(const uint8_t in[BookRecordBytes]) {
  const uint32_t key = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                       uint32_t(in[3]) << 24;
  return {key, in[4], in[5], in[6], int8_t(in[7])};
}

namespace {

bool readRecord(std::FILE* file, long index, BookRecord& r) {
  uint8_t bytes[BookRecordBytes];
  if (!readBytesAt(file, index * BookRecordBytes, bytes, BookRecordBytes)) return false;
  r = decodeBookRecord(bytes);
  return true;
}

}  // namespace

std::vector<BookRecord> readBookEntries(std::FILE* file, uint32_t key, int max) {
  std::vector<BookRecord> found;
  const long size = fileLength(file);
  // A file shorter than one record has nothing to search; bytes past the last whole record are
  // never read.
  if (size < BookRecordBytes) return found;
  const long n = size / BookRecordBytes;
  long lo = 0, hi = n - 1, mid = -1;
  BookRecord r{};
  while (lo <= hi) {
    const long m = lo + (hi - lo) / 2;
    if (!readRecord(file, m, r)) return found;
    if (key < r.key) {
      hi = m - 1;
    } else if (key > r.key) {
      lo = m + 1;
    } else {
      mid = m;
      break;
    }
  }
  if (mid < 0) return found;
  // The key's run in probe order: from the match down, then up past it.
  for (long i = mid; i >= 0 && int(found.size()) < max; --i) {
    if (!readRecord(file, i, r) || r.key != key) break;
    found.push_back(r);
  }
  for (long i = mid + 1; i < n && int(found.size()) < max; ++i) {
    if (!readRecord(file, i, r) || r.key != key) break;
    found.push_back(r);
  }
  return found;
}

int bookCopies(int weight, bool square) {
  const int w = std::min(weight, BookWeightMax);
  if (w < 1) return 0;
  return square ? w * w : w;
}

int buildBookCandidates(const std::vector<BookRecord>& records, bool square, BookMove* out,
                        int max) {
  int count = 0;
  for (const BookRecord& r : records)
    for (int w = bookCopies(r.weight, square); w >= 1 && count < max; --w)
      out[count++] = BookMove{r.from, r.to, r.promotion};
  return count;
}

int drawBookCandidate(uint32_t seed, int count) {
  // count must be above 0; probeBook returns before calling this with 0.
  const uint32_t state = seed * 214013u + 2531011u;
  return int((state >> 16) & 0x7FFF) % count;
}

std::string findBookFile() { return findDataFile(BookFileName); }

Move probeBook(const PlyState& root, const Move* rootMoves, const char* path) {
  // No allocation here: the search calls this.
  char found[4096];
  if (!path && findDataFile(BookFileName, found, sizeof found)) path = found;
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  const std::vector<BookRecord> records = readBookEntries(file, bookKey(root));
  std::fclose(file);
  static BookMove candidates[BookCandidatesMax];
  const int count = buildBookCandidates(records, true, candidates, BookCandidatesMax);
  // All weights below 1: not in the book.
  if (count == 0) return 0;
  const BookMove& pick = candidates[drawBookCandidate(uint32_t(tickMs()), count)];
  // A drawn move that matches no root move gives 0 rather than another candidate.
  for (const Move* m = rootMoves; *m; ++m)
    if (sameBookMove(pick, *m)) return *m;
  return 0;
}

bool writeBookFile(const std::string& path, std::vector<BookRecord> records, std::string& error) {
  // Sorting by key is what the binary search needs; the move fields only fix the order among equal
  // keys.
  std::sort(records.begin(), records.end(), [](const BookRecord& a, const BookRecord& b) {
    return std::tie(a.key, a.from, a.to, a.promotion) < std::tie(b.key, b.from, b.to, b.promotion);
  });
  std::string bytes(records.size() * BookRecordBytes, '\0');
  for (size_t i = 0; i < records.size(); ++i)
    encodeBookRecord(records[i], reinterpret_cast<uint8_t*>(&bytes[i * BookRecordBytes]));
  return writeFileReplacing(path, bytes, error);
}
