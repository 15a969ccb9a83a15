// Table files: finding and checking them, opening them on demand, and the
// block cache all tables share.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TbBlockSize = 8192;
constexpr int TbCacheBlockBytes = 8260;  // a block and its bookkeeping
constexpr int32_t TbEntryUnavailable = 32767;
// Tables too large for one file come in pieces of this many bytes (the
// last one the remainder), named with a mark 0-9 then a, b, ...
constexpr uint64_t TbSplitPieceBytes = uint64_t(1) << 31;

// Why a file that was found did not count.
enum TbSkipReason : uint8_t {
  TbSkipWrongSize,   // empty, or not the length the table needs
  TbSkipUnreadable,  // there, but it cannot be opened or measured
  TbSkipIncomplete,  // a piece of a split table is missing
  TbSkipReasonNb
};

// Looks for the side table of `record` in `directory` (any name form the
// reader accepts, split pieces included, then a compressed "kqk.nbw.emd")
// and registers it when it passes the size check (for a compressed file,
// its header's checks and decoded length). True when found and registered.
bool registerDirectory(const char* directory, int record, int side);

// Whether the side table of `record` is registered (all its pieces).
bool tbSidePresent(int record, int side);

// Forgets every registered file (names and open handles) and the cache's
// contents.
void forgetAllFiles();

// Files found but not registered since the last clearSkippedFiles(), as
// one summary ("2 files of wrong size skipped (kqk.nbw, krk.nbb)", parts
// joined by "; "), or "" when there were none. `out` is always terminated.
void clearSkippedFiles();
void describeSkippedFiles(char* out, size_t size);

// Hands the cache `size` bytes at `memory` and returns the number of
// blocks it holds (size / TbCacheBlockBytes); 0 when below 32 bytes or no
// memory, and then every read goes to the file. Closes all files and
// empties the cache.
int initCache(void* memory, size_t size);
int cacheBlockCount();

// Closes every open table file; they reopen on the next read.
void closeAllFiles();

// The byte at `offset` of block `block` of a side table, or
// TbEntryUnavailable when the block cannot be read or decoded (the side
// then counts as absent). For 2-byte tables block
// = index / 4096 and the bytes of an entry sit at 2 * (index % 4096) and one
// after (low byte first).
int32_t readEntry(int record, int side, uint32_t block, uint32_t offset);

// The value stored at `index` of a side table, as a raw value: for 1-byte
// tables byte b gives 0 (b = 0), 32640 + b (1..126), b - 32640 (-126..-1),
// -32640 (-127), 32640 (-128), TbEntryUnavailable (127); for 2-byte tables
// the 16-bit entry itself. TbEntryUnavailable when the entry cannot be read.
int32_t readRawValue(int record, int side, uint64_t index);
