#include "egtb/tbfiles.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "egtb/compress.h"
#include "egtb/tbrecords.h"
#include "platform/files.h"
#include "platform/spinlock.h"

namespace {

constexpr int MaxPieces = 36;  // piece marks 0-9, a-z
constexpr int Buckets = 32;
constexpr int PathMax = 600;  // a folder of the list (at most 510) and a name
constexpr int DirectoryPoolSize = 4096;
constexpr int SkipNamesKept = 3;
constexpr int NameMax = 24;

// ------------------------------------------------------------------ files

struct SideFile {
  std::atomic<bool> present{false};
  bool split;
  bool upperCase;      // found as "KQK.NBW"
  bool compressed;     // one ".emd" file whose blocks are decoded on reading
  uint8_t width;       // bytes per entry
  uint8_t pieces;      // files: 1, or the split pieces
  uint16_t directory;  // offset of its folder in directoryPool
  uint64_t bytes;      // all pieces together
  uint64_t openMask;   // bit p: handle[p] is open
  int32_t handle[MaxPieces];
  uint64_t storedBytes;  // length of the compressed file
  CompressedFile packed;
  SpinLock lock;  // guards the handles and the reads through them
};

SideFile sideFiles[TbRecordCount][2];

// Folders of registered files, each ending in '/' (or empty for the working
// folder) and terminated.
char directoryPool[DirectoryPoolSize];
int directoryPoolUsed = 0;

struct SkipList {
  int count;
  char names[SkipNamesKept][NameMax];
};
SkipList skipped[TbSkipReasonNb];

bool validSide(int record, int side) {
  return record > 0 && record < TbRecordCount && (side == 0 || side == 1);
}

// "kqk" + ".3" + ".nbw" (+ ".emd" when compressed), in upper case when
// asked; piece -1 for a whole file.
bool buildFileName(const char* name, int piece, int side, bool upper, char* out, size_t size,
                   bool compressed = false) {
  char mark[4] = "";
  if (piece >= 0) {
    mark[0] = '.';
    mark[1] = char(piece < 10 ? '0' + piece : 'a' + piece - 10);
  }
  const int n = std::snprintf(out, size, "%s%s%s%s", name, mark, side == 0 ? ".nbw" : ".nbb",
                              compressed ? ".emd" : "");
  if (n < 0 || size_t(n) >= size) return false;
  if (upper)
    for (char* c = out; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  return true;
}

bool buildPath(const char* directory, const char* name, int piece, int side, bool upper, char* out,
               size_t size, bool compressed = false) {
  const size_t d = std::strlen(directory);
  if (d + 1 >= size) return false;
  std::memcpy(out, directory, d);
  return buildFileName(name, piece, side, upper, out + d, size - d, compressed);
}

// The folder with '/' for '\' and a '/' at the end; false when too long.
bool normalizeDirectory(const char* directory, char* out, size_t size) {
  size_t n = 0;
  for (const char* c = directory; *c; ++c) {
    if (n + 2 >= size) return false;
    out[n++] = *c == '\\' ? '/' : *c;
  }
  if (n > 0 && out[n - 1] != '/') out[n++] = '/';
  out[n] = '\0';
  return true;
}

// The pool offset of a folder, added when new; -1 when the pool is full.
int internDirectory(const char* directory) {
  for (int at = 0; at < directoryPoolUsed; at += int(std::strlen(directoryPool + at)) + 1)
    if (std::strcmp(directoryPool + at, directory) == 0) return at;
  const int n = int(std::strlen(directory)) + 1;
  if (directoryPoolUsed + n > DirectoryPoolSize) return -1;
  std::memcpy(directoryPool + directoryPoolUsed, directory, size_t(n));
  directoryPoolUsed += n;
  return directoryPoolUsed - n;
}

void noteSkipped(TbSkipReason reason, const char* name, int piece, int side, bool upper,
                 bool compressed = false) {
  SkipList& list = skipped[reason];
  if (list.count < SkipNamesKept)
    buildFileName(name, piece, side, upper, list.names[list.count], NameMax, compressed);
  ++list.count;
}

constexpr int64_t LengthMissing = -1, LengthUnreadable = -2;

int64_t lengthOf(const char* path) {
  if (!pathExists(path)) return LengthMissing;
  const int h = openForReading(path);
  if (h < 0) return LengthUnreadable;
  const int64_t length = handleLength(h);
  closeHandle(h);
  return length < 0 ? LengthUnreadable : length;
}

uint64_t pieceLength(const SideFile& f, int piece) {
  if (!f.split) return f.bytes;
  const uint64_t start = uint64_t(piece) * TbSplitPieceBytes;
  return f.bytes - start < TbSplitPieceBytes ? f.bytes - start : TbSplitPieceBytes;
}

// Whether the files at `directory` hold the side table with entries of
// `width` bytes; otherwise why not, and which piece showed it.
bool filesFit(const char* directory, const TbRecord& r, int side, bool upper, int width,
              TbSkipReason& reason, int& badPiece) {
  SideFile shape{};
  shape.split = (r.flags & TbSplit) != 0;
  shape.bytes = r.size[side] * uint64_t(width);
  const uint64_t pieces =
      shape.split ? (shape.bytes + TbSplitPieceBytes - 1) / TbSplitPieceBytes : 1;
  badPiece = shape.split ? 0 : -1;
  reason = TbSkipWrongSize;
  if (pieces > MaxPieces) return false;
  for (int p = 0; p < int(pieces); ++p) {
    char path[PathMax];
    if (!buildPath(directory, r.name, shape.split ? p : -1, side, upper, path, sizeof path))
      return false;
    const int64_t length = lengthOf(path);
    if (length != int64_t(pieceLength(shape, p))) {
      reason = length == LengthMissing      ? TbSkipIncomplete
               : length == LengthUnreadable ? TbSkipUnreadable
                                            : TbSkipWrongSize;
      if (shape.split) badPiece = p;
      return false;
    }
  }
  return true;
}

bool checkAndRegister(const char* directory, int record, int side, bool upper) {
  const TbRecord& r = tbRecord(record);
  // 2-byte 6-piece tables are told by their length where the list does
  // not say so.
  int widths[2] = {1, 2}, widthCount = r.pieceCount == 6 ? 2 : 1;
  if (r.flags & TbTwoByte) widths[0] = 2, widthCount = 1;
  TbSkipReason firstReason = TbSkipWrongSize;
  int firstBadPiece = -1;
  for (int w = 0; w < widthCount; ++w) {
    TbSkipReason reason;
    int badPiece;
    if (!filesFit(directory, r, side, upper, widths[w], reason, badPiece)) {
      if (w == 0) firstReason = reason, firstBadPiece = badPiece;
      continue;
    }
    const int at = internDirectory(directory);
    if (at < 0) return false;
    SideFile& f = sideFiles[record][side];
    spinLock(f.lock);
    f.split = (r.flags & TbSplit) != 0;
    f.upperCase = upper;
    f.compressed = false;
    f.width = uint8_t(widths[w]);
    f.bytes = r.size[side] * uint64_t(widths[w]);
    f.pieces = uint8_t(f.split ? (f.bytes + TbSplitPieceBytes - 1) / TbSplitPieceBytes : 1);
    f.directory = uint16_t(at);
    f.openMask = 0;
    f.present.store(true, std::memory_order_release);
    spinUnlock(f.lock);
    return true;
  }
  noteSkipped(firstReason, r.name, firstBadPiece, side, upper);
  return false;
}

// A compressed file counts when its header passes every check and it
// decodes to the table's length; its decoder tables stay with it.
bool registerCompressed(const char* directory, int record, int side, bool upper) {
  const TbRecord& r = tbRecord(record);
  char path[PathMax];
  if (!buildPath(directory, r.name, -1, side, upper, path, sizeof path, true)) return false;
  const int h = openForReading(path);
  if (h < 0) {
    noteSkipped(TbSkipUnreadable, r.name, -1, side, upper, true);
    return false;
  }
  CompressedFile packed;
  const int32_t opened = openCompressed(h, &packed);
  const int64_t length = handleLength(h);
  closeHandle(h);
  if (opened != 0) {
    noteSkipped(TbSkipUnreadable, r.name, -1, side, upper, true);
    return false;
  }
  int width = 0;
  if (packed.decompressedBytes == r.size[side] && !(r.flags & TbTwoByte)) width = 1;
  if (packed.decompressedBytes == 2 * r.size[side] && (r.flags & TbTwoByte || r.pieceCount == 6))
    width = 2;
  const bool fits = width && length == int64_t(packed.offsets[packed.blocks]);
  if (!fits) noteSkipped(TbSkipWrongSize, r.name, -1, side, upper, true);
  const int at = fits ? internDirectory(directory) : -1;
  if (at < 0) {
    releaseCompressed(&packed);
    return false;
  }
  SideFile& f = sideFiles[record][side];
  spinLock(f.lock);
  f.split = false;
  f.upperCase = upper;
  f.compressed = true;
  f.width = uint8_t(width);
  f.bytes = packed.decompressedBytes;
  f.storedBytes = uint64_t(length);
  f.pieces = 1;
  f.directory = uint16_t(at);
  f.openMask = 0;
  f.packed = packed;
  f.present.store(true, std::memory_order_release);
  spinUnlock(f.lock);
  return true;
}

// ------------------------------------------------------------------ decoding

// Work areas of the decodes in progress; a decode runs under its side's
// lock, so one area per thread that may read at once is plenty. An area
// keeps its block half decoded, so a later entry of that block goes on
// from there: the area holding the block is taken first, else the one
// used longest ago.
constexpr int WorkAreas = 8;
CompressWork workAreas[WorkAreas];
std::atomic<bool> workBusy[WorkAreas];
// What each area held when it was given back, for choosing without taking.
std::atomic<const CompressedFile*> workHeldFile[WorkAreas];
std::atomic<uint32_t> workHeldBlock[WorkAreas];
std::atomic<uint64_t> workUsed[WorkAreas];
std::atomic<uint64_t> workClock{0};

bool tryWork(int i) {
  bool expected = false;
  if (!workBusy[i].compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
  if (workAreas[i].valid != CompressWorkValid) initCompressWork(workAreas[i]);
  return true;
}

CompressWork& takeWork(const CompressedFile* packed, uint32_t block) {
  for (;;) {
    int best = -1;
    for (int i = 0; i < WorkAreas; ++i) {
      if (workBusy[i].load(std::memory_order_relaxed)) continue;
      if (workHeldFile[i].load(std::memory_order_relaxed) == packed &&
          workHeldBlock[i].load(std::memory_order_relaxed) == block) {
        best = i;
        break;
      }
      if (best < 0 ||
          workUsed[i].load(std::memory_order_relaxed) < workUsed[best].load(std::memory_order_relaxed))
        best = i;
    }
    if (best >= 0 && tryWork(best)) {
      workUsed[best].store(workClock.fetch_add(1, std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
      return workAreas[best];
    }
    std::this_thread::yield();
  }
}

void giveWork(CompressWork& work) {
  const int i = int(&work - workAreas);
  workHeldFile[i].store(work.file, std::memory_order_relaxed);
  workHeldBlock[i].store(work.block, std::memory_order_relaxed);
  workBusy[i].store(false, std::memory_order_release);
}

// Work areas must not serve a block of a context that is gone. The side's
// lock is held, so no decode of it is running.
void dropDecodedLocked(const CompressedFile& packed) {
  for (int i = 0; i < WorkAreas; ++i) {
    while (!tryWork(i)) std::this_thread::yield();
    if (workAreas[i].file == &packed) workAreas[i].file = nullptr;
    giveWork(workAreas[i]);
  }
}

void closeHandlesLocked(SideFile& f) {
  for (int p = 0; p < MaxPieces; ++p)
    if (f.openMask & (uint64_t(1) << p)) closeHandle(f.handle[p]);
  f.openMask = 0;
}

void forgetSide(int record, int side) {
  SideFile& f = sideFiles[record][side];
  spinLock(f.lock);
  closeHandlesLocked(f);
  if (f.compressed) {
    dropDecodedLocked(f.packed);
    releaseCompressed(&f.packed);
    f.compressed = false;
  }
  f.present.store(false, std::memory_order_release);
  spinUnlock(f.lock);
}

// The open handle of a piece, opened now when needed; -1 when it cannot be
// opened or no longer has its length. The side's lock is held.
int handleLocked(int record, int side, int piece) {
  SideFile& f = sideFiles[record][side];
  const uint64_t bit = uint64_t(1) << piece;
  if (f.openMask & bit) return f.handle[piece];
  char path[PathMax];
  if (!buildPath(directoryPool + f.directory, tbRecord(record).name, f.split ? piece : -1, side,
                 f.upperCase, path, sizeof path, f.compressed))
    return -1;
  const int h = openForReading(path);
  if (h < 0) return -1;
  if (handleLength(h) != int64_t(f.compressed ? f.storedBytes : pieceLength(f, piece))) {
    closeHandle(h);
    return -1;
  }
  f.handle[piece] = h;
  f.openMask |= bit;
  return h;
}

// Reads block `block` of a registered side table into `out` from its byte
// `from` on, at least up to byte `need`: plain files give the whole block,
// compressed ones are decoded as far as needed. The bytes ready (counted
// from the block's start; fewer where the file ends), or -1 when the file
// cannot be opened or read.
int32_t readFromFile(int record, int side, uint32_t block, uint32_t from, uint32_t need,
                     uint8_t* out) {
  SideFile& f = sideFiles[record][side];
  const uint64_t at = uint64_t(block) * TbBlockSize;
  const int piece = f.split ? int(at / TbSplitPieceBytes) : 0;
  const uint64_t inPiece = f.split ? at % TbSplitPieceBytes : at;
  const uint64_t left = pieceLength(f, piece) - inPiece;
  const uint32_t blockBytes = left < uint64_t(TbBlockSize) ? uint32_t(left) : TbBlockSize;

  spinLock(f.lock);
  int h = f.present.load(std::memory_order_relaxed) ? handleLocked(record, side, piece) : -1;
  if (h < 0 && f.present.load(std::memory_order_relaxed)) {
    // Perhaps too many files are open: make room and try once more.
    spinUnlock(f.lock);
    closeAllFiles();
    spinLock(f.lock);
    h = f.present.load(std::memory_order_relaxed) ? handleLocked(record, side, piece) : -1;
  }
  int32_t ready = -1;
  if (h >= 0 && f.compressed) {
    CompressWork& work = takeWork(&f.packed, block);
    if (decodeBlock(&f.packed, &work, h, block, nullptr, need) == 0) {
      ready = int32_t(work.decoded);
      if (uint32_t(ready) > from) std::memcpy(out + from, work.out + from, size_t(ready) - from);
    }
    giveWork(work);
  } else if (h >= 0 && readUpTo(h, inPiece + from, out + from, blockBytes - from) ==
                           int64_t(blockBytes - from)) {
    ready = int32_t(blockBytes);
  }
  spinUnlock(f.lock);
  return ready;
}

// How far a compressed block is decoded for an entry: a little past it, as
// neighbouring entries are often wanted next.
uint32_t decodeEnd(uint32_t offset) { return (offset + 512) & ~uint32_t(511); }

// ------------------------------------------------------------------ cache

struct CacheBlock {
  int32_t newer, older;  // recency list; the free list runs through `older`
  int32_t bucketNext, bucketPrev;
  uint32_t block;
  uint32_t filled;  // bytes of `data` ready
  int16_t record;
  uint8_t side;
  uint8_t data[TbBlockSize];
};
static_assert(sizeof(CacheBlock) <= TbCacheBlockBytes);

CacheBlock* cache = nullptr;
int32_t cacheBlocks = 0;
int32_t oldest = -1, newest = -1, freeHead = -1;
SpinLock cacheLock;  // the recency list and the free list
int32_t bucketHead[TbRecordCount][2][Buckets];
SpinLock bucketLocks[TbRecordCount][2][Buckets];

void resetCacheLists() {
  for (auto& sides : bucketHead)
    for (auto& heads : sides)
      for (int32_t& head : heads) head = -1;
  oldest = newest = -1;
  freeHead = cacheBlocks > 0 ? 0 : -1;
  for (int32_t b = 0; b < cacheBlocks; ++b) cache[b].older = b + 1 < cacheBlocks ? b + 1 : -1;
}

// Recency list, under cacheLock.
void unlinkRecent(int32_t b) {
  CacheBlock& c = cache[b];
  (c.newer >= 0 ? cache[c.newer].older : newest) = c.older;
  (c.older >= 0 ? cache[c.older].newer : oldest) = c.newer;
}

void appendNewest(int32_t b) {
  CacheBlock& c = cache[b];
  c.newer = -1;
  c.older = newest;
  (newest >= 0 ? cache[newest].newer : oldest) = b;
  newest = b;
}

// Bucket lists, under the bucket's lock.
void unlinkBucket(int32_t b) {
  CacheBlock& c = cache[b];
  int32_t& head = bucketHead[c.record][c.side][c.block % Buckets];
  (c.bucketPrev >= 0 ? cache[c.bucketPrev].bucketNext : head) = c.bucketNext;
  if (c.bucketNext >= 0) cache[c.bucketNext].bucketPrev = c.bucketPrev;
}

void pushBucket(int32_t b) {
  CacheBlock& c = cache[b];
  int32_t& head = bucketHead[c.record][c.side][c.block % Buckets];
  c.bucketPrev = -1;
  c.bucketNext = head;
  if (head >= 0) cache[head].bucketPrev = b;
  head = b;
}

int32_t findInBucket(int record, int side, uint32_t block) {
  for (int32_t b = bucketHead[record][side][block % Buckets]; b >= 0; b = cache[b].bucketNext)
    if (cache[b].block == block && cache[b].record == record && cache[b].side == side) return b;
  return -1;
}

// A found block becomes the newest and the first of its bucket.
void touch(int32_t b) {
  unlinkBucket(b);
  pushBucket(b);
  spinLock(cacheLock);
  unlinkRecent(b);
  appendNewest(b);
  spinUnlock(cacheLock);
}

// A block out of every list, for the caller alone: a free one or the
// oldest. Waits while every block is being filled by other threads.
int32_t takeBlock() {
  for (;;) {
    spinLock(cacheLock);
    if (freeHead >= 0) {
      const int32_t b = freeHead;
      freeHead = cache[b].older;
      spinUnlock(cacheLock);
      return b;
    }
    const int32_t victim = oldest;
    if (victim < 0) {
      spinUnlock(cacheLock);
      std::this_thread::yield();
      continue;
    }
    const int record = cache[victim].record, side = cache[victim].side;
    const uint32_t block = cache[victim].block;
    spinUnlock(cacheLock);

    // Bucket before the global lock; the victim may have moved meanwhile.
    SpinLock& bucket = bucketLocks[record][side][block % Buckets];
    spinLock(bucket);
    spinLock(cacheLock);
    const bool still = oldest == victim && cache[victim].record == record &&
                       cache[victim].side == side && cache[victim].block == block;
    if (still) unlinkRecent(victim);
    spinUnlock(cacheLock);
    if (still) unlinkBucket(victim);
    spinUnlock(bucket);
    if (still) return victim;
  }
}

void giveBack(int32_t b) {
  spinLock(cacheLock);
  cache[b].older = freeHead;
  freeHead = b;
  spinUnlock(cacheLock);
}

}  // namespace

bool registerDirectory(const char* directory, int record, int side) {
  if (!validSide(record, side)) return false;
  if (sideFiles[record][side].present.load(std::memory_order_acquire)) return true;
  const TbRecord& r = tbRecord(record);
  if (r.name[0] == '\0' || r.size[side] == 0) return false;
  char folder[PathMax];
  if (!normalizeDirectory(directory, folder, sizeof folder)) return false;
  const bool split = (r.flags & TbSplit) != 0;
  for (const bool upper : {false, true}) {
    char first[PathMax];
    if (!buildPath(folder, r.name, split ? 0 : -1, side, upper, first, sizeof first)) return false;
    if (pathExists(first)) return checkAndRegister(folder, record, side, upper);
  }
  for (const bool upper : {false, true}) {
    char packed[PathMax];
    if (!buildPath(folder, r.name, -1, side, upper, packed, sizeof packed, true)) return false;
    if (pathExists(packed)) return registerCompressed(folder, record, side, upper);
  }
  return false;
}

bool tbSidePresent(int record, int side) {
  return validSide(record, side) && sideFiles[record][side].present.load(std::memory_order_acquire);
}

void forgetAllFiles() {
  for (int r = 1; r < TbRecordCount; ++r)
    for (int side = 0; side < 2; ++side) forgetSide(r, side);
  directoryPoolUsed = 0;
  resetCacheLists();
}

void clearSkippedFiles() {
  for (SkipList& list : skipped) list.count = 0;
}

void describeSkippedFiles(char* out, size_t size) {
  static const char* const what[TbSkipReasonNb][2] = {
      {"file of wrong size", "files of wrong size"},
      {"unreadable file", "unreadable files"},
      {"incomplete split table", "incomplete split tables"}};
  size_t used = 0;
  auto add = [&](const char* text) {
    const int n = std::snprintf(out + used, size - used, "%s", text);
    if (n > 0) used = used + size_t(n) < size ? used + size_t(n) : size - 1;
  };
  out[0] = '\0';
  for (int reason = 0; reason < TbSkipReasonNb; ++reason) {
    const SkipList& list = skipped[reason];
    if (list.count == 0) continue;
    char head[64];
    std::snprintf(head, sizeof head, "%s%d %s skipped (", used ? "; " : "", list.count,
                  what[reason][list.count == 1 ? 0 : 1]);
    add(head);
    for (int i = 0; i < list.count && i < SkipNamesKept; ++i) {
      if (i) add(", ");
      add(list.names[i]);
    }
    add(list.count > SkipNamesKept ? ", ...)" : ")");
  }
}

int initCache(void* memory, size_t size) {
  closeAllFiles();
  cache = nullptr;
  cacheBlocks = 0;
  if (memory && size >= 32) {
    const size_t misalign = reinterpret_cast<uintptr_t>(memory) % alignof(CacheBlock);
    const size_t skip = misalign ? alignof(CacheBlock) - misalign : 0;
    cache = reinterpret_cast<CacheBlock*>(static_cast<char*>(memory) + skip);
    // A block's share of the size leaves room for the alignment.
    cacheBlocks = int32_t(size / TbCacheBlockBytes);
    while (cacheBlocks > 0 && skip + size_t(cacheBlocks) * sizeof(CacheBlock) > size) --cacheBlocks;
  }
  resetCacheLists();
  return cacheBlocks;
}

int cacheBlockCount() { return cacheBlocks; }

void closeAllFiles() {
  for (auto& sides : sideFiles)
    for (SideFile& f : sides) {
      spinLock(f.lock);
      closeHandlesLocked(f);
      spinUnlock(f.lock);
    }
}

int32_t readEntry(int record, int side, uint32_t block, uint32_t offset) {
  if (!validSide(record, side) || offset >= uint32_t(TbBlockSize)) return TbEntryUnavailable;
  const SideFile& f = sideFiles[record][side];
  if (!f.present.load(std::memory_order_acquire)) return TbEntryUnavailable;
  if (uint64_t(block) * TbBlockSize + offset >= f.bytes) return TbEntryUnavailable;

  if (cacheBlocks == 0) {
    uint8_t bytes[TbBlockSize];
    if (readFromFile(record, side, block, offset, offset + 1, bytes) > int32_t(offset))
      return bytes[offset];
    forgetSide(record, side);
    return TbEntryUnavailable;
  }

  SpinLock& bucket = bucketLocks[record][side][block % Buckets];
  spinLock(bucket);
  int32_t b = findInBucket(record, side, block);
  if (b >= 0 && offset < cache[b].filled) {
    const int32_t value = cache[b].data[offset];
    touch(b);
    spinUnlock(bucket);
    return value;
  }
  const uint32_t have = b >= 0 ? cache[b].filled : 0;
  spinUnlock(bucket);

  // Read outside every bucket lock: the read may take the side's lock.
  if (b >= 0) {
    // A cached block decoded only in part: decode further and add the rest.
    uint8_t more[TbBlockSize];
    const int32_t ready = readFromFile(record, side, block, have, decodeEnd(offset), more);
    if (ready <= int32_t(offset)) {
      forgetSide(record, side);
      return TbEntryUnavailable;
    }
    spinLock(bucket);
    b = findInBucket(record, side, block);  // it may have gone or grown meanwhile
    if (b >= 0) {
      CacheBlock& c = cache[b];
      if (c.filled < uint32_t(ready) && c.filled >= have) {
        std::memcpy(c.data + c.filled, more + c.filled, size_t(ready) - c.filled);
        c.filled = uint32_t(ready);
      }
      touch(b);
    }
    spinUnlock(bucket);
    return more[offset];
  }

  const int32_t fresh = takeBlock();
  const int32_t ready = readFromFile(record, side, block, 0, decodeEnd(offset), cache[fresh].data);
  if (ready <= int32_t(offset)) {
    giveBack(fresh);
    forgetSide(record, side);
    return TbEntryUnavailable;
  }
  spinLock(bucket);
  b = findInBucket(record, side, block);  // another thread may have read it meanwhile
  int32_t spare = fresh;
  if (b >= 0 && cache[b].filled >= uint32_t(ready)) {
    touch(b);
  } else {
    if (b >= 0) {
      // Ours holds more of the block than theirs: it takes the place.
      unlinkBucket(b);
      spinLock(cacheLock);
      unlinkRecent(b);
      spinUnlock(cacheLock);
      spare = b;
    } else {
      spare = -1;
    }
    b = fresh;
    cache[b].record = int16_t(record);
    cache[b].side = uint8_t(side);
    cache[b].block = block;
    cache[b].filled = uint32_t(ready);
    pushBucket(b);
    spinLock(cacheLock);
    appendNewest(b);
    spinUnlock(cacheLock);
  }
  const int32_t value = cache[b].data[offset];
  spinUnlock(bucket);
  if (spare >= 0) giveBack(spare);
  return value;
}

int32_t readRawValue(int record, int side, uint64_t index) {
  if (!validSide(record, side)) return TbEntryUnavailable;
  const SideFile& f = sideFiles[record][side];
  if (!f.present.load(std::memory_order_acquire) || index >= f.bytes / f.width)
    return TbEntryUnavailable;
  if (f.width == 2) {
    const uint32_t block = uint32_t(index / 4096), at = uint32_t(index % 4096) * 2;
    const int32_t low = readEntry(record, side, block, at);
    if (low == TbEntryUnavailable) return TbEntryUnavailable;
    const int32_t high = readEntry(record, side, block, at + 1);
    if (high == TbEntryUnavailable) return TbEntryUnavailable;
    return int16_t(uint16_t(low | high << 8));
  }
  const int32_t byte =
      readEntry(record, side, uint32_t(index / TbBlockSize), uint32_t(index % TbBlockSize));
  if (byte == TbEntryUnavailable) return TbEntryUnavailable;
  const int32_t b = int8_t(uint8_t(byte));
  if (b == 0) return 0;
  if (b == 127) return TbEntryUnavailable;
  if (b == -127) return -32640;
  if (b == -128) return 32640;
  return b > 0 ? 32640 + b : b - 32640;
}
