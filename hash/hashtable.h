// The transposition table and the memory of the evaluation cache, both
// sized by the "Hash" option: allocation, clearing, probe, store, ageing
// and the fill figure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "eval/cache.h"
#include "platform/divisor.h"

// ---------------------------------------------------------------- constants

constexpr uint32_t HashDefaultKB = 4096;
constexpr uint32_t HashMinKB = 4096;
constexpr uint32_t HashMaxKB = 4194304;
// Sizes tried once when the asked-for share cannot be had.
constexpr uint32_t TableFallbackKB = 3072;
constexpr uint32_t CacheFallbackKB = 1024;

// Flag byte of an entry.
constexpr uint32_t EntryLowerBound = 0x80;  // failed high: score >= beta
constexpr uint32_t EntryUpperBound = 0x40;  // failed low: score <= alpha
constexpr uint32_t EntryThreat = 0x20;      // the node carried the mate-threat bit
constexpr uint32_t EntryAgeMask = 0x1F;
// Age 1 marks an entry planted by learning, which the search never
// displaces by another position; searches use 2..31; 0 is an empty slot.
constexpr uint32_t AgeProtected = 1;
constexpr uint32_t AgeFirst = 2;
constexpr uint32_t AgeLast = 31;
constexpr int AgeNb = 32;

// Word 2 of an entry.
constexpr uint32_t SecondMoveMask = 0x3FFFFFFF;
constexpr uint32_t SingularBit = 1u << 30;

// Scores beyond this are mates, stored relative to the node.
constexpr int32_t MateThreshold = 29000;
// Bounds beyond this are stored as this, so a bound never claims a mate
// distance it did not prove.
constexpr int32_t MateBoundCap = 29700;

// ------------------------------------------------------------------ records

// One entry, 16 bytes, four words:
//   word 0  check word = lock ^ word 1 ^ word 2 ^ word 3 (lock = key word 1)
//   word 1  best move, 0 = none
//   word 2  bits 0-29 second move (multi-cut), bit 30 singular, bit 31 zero
//   word 3  bits 0-15 score (int16), bits 16-23 depth (int8),
//           bits 24-31 flag byte: 0x80 lower bound, 0x40 upper bound
//           (neither: exact), 0x20 threat, bits 0-4 age
// A torn write breaks the check word, so such an entry never matches.
struct TableEntry {
  uint32_t word[4];
};
static_assert(sizeof(TableEntry) == 16);

// The primary and secondary entry of one slot number sit side by side, so
// one probe reads one cache line.
struct TableBucket {
  TableEntry primary;
  TableEntry secondary;
};
static_assert(sizeof(TableBucket) == 32);

struct HashTables {
  TableBucket* buckets[ColorNb];  // by side to move; `entries` buckets each
  uint32_t entries;               // N: entries per sub-table, 0 = no table
  Divisor slots;                  // N, for the slot of a key
  uint32_t tableKB;               // the share the table has, 0 = none
  // By side to move: N2 entries each, handed to the evaluation.
  EvalCacheEntry* evalCacheMemory[ColorNb];
  uint32_t cacheEntries;          // N2, 0 = no cache
  uint32_t cacheKB;
  uint32_t age;                   // search number, 0 before the first search
  uint32_t fill;                  // primary slots newly taken in this search
  uint32_t searchStamp;           // the settings checksum of this search
  uint32_t ageStamp[AgeNb];       // the settings checksum each age was written under
  uint8_t tableWritten;           // anything stored since the last clear
  uint8_t cacheWritten;
  void* tableBlock;               // what the allocator gave, for freeing
  void* cacheBlock;
};

// The two shares of a Hash size.
struct HashSizes {
  uint32_t tableKB;  // S1
  uint32_t cacheKB;  // S2
};

// What a resize did, for the front end to tell the user.
struct HashResult {
  bool ignored;        // the value was 1 MB or less
  bool tableFallback;  // the table runs at TableFallbackKB
  bool tableMissing;   // no table at all
  bool cacheFallback;
  bool cacheMissing;
  uint32_t tableKB;
  uint32_t cacheKB;
};

// What a search node hands to store besides its PlyState.
struct NodeHints {
  Move secondMove;  // the second move that cut in the multi-cut test
  bool mateThreat;
  bool singular;
};

// ------------------------------------------------------------------ globals

extern HashTables hashTables;  // hashtable.cpp
// Zeroed memory or nullptr, never an exception. Tests swap it to play a
// machine without memory.
extern void* (*hashAllocate)(size_t bytes);  // hashtable.cpp

// --------------------------------------------------------------- operations

HashSizes splitHash(uint32_t totalKB);
// setoption Hash: 1 MB or less is ignored, the rest clamped to 4..4096 MB;
// each share is reallocated only when its size changes.
HashResult setHashSize(int32_t megabytes);
// Start-up: both shares for the default size; false when either is missing.
bool initHashTables();
void freeHashTables();
// 0 = failed even at the fallback size, else the size obtained.
uint32_t allocateTable(uint32_t kb);
uint32_t allocateEvalCache(uint32_t kb);
void clearTable();
// "Clear Hash": everything at once.
void clearHashTables();

// Start of a search: next age (31 wraps to 2), fill count reset.
void newSearch();
// Records the settings checksum of this search for its age (and 0 and 1).
void writeSignatureSlots(uint32_t searchStamp);
// An entry may cut off only when written under the settings of this search.
bool stampAllowsCut(const TableEntry& e);

// Looks up the ply's position, primary entry first; on a hit copies the
// entry into hit. Remembers the slot for the store at the end of the node.
bool probe(const PlyState& ps, TableEntry& hit);
// Writes the node's result (ps.score, ps.bestMove) by the replacement
// rules; without a best move the position's move in the table stays.
// alpha and beta are the node's window as any table bound narrowed it.
// The caller skips it when the search stops.
void store(const PlyState& ps, int32_t depth, int32_t alpha, int32_t beta,
           const NodeHints& hints);
// The best move of the primary entry when it belongs to the position, else 0.
Move probePrimaryMove(const PlyState& ps);
// Starts loading the table bucket and the evaluation-cache entry of the
// position with this first key and side to move.
void prefetchEntries(int side, uint32_t indexKey);
// The bucket of a position: table of its side to move, index key 0 mod N.
// Only with a table.
TableBucket& tableBucket(int side, uint32_t indexKey);
// An entry image with its check word made from the lock and the other words.
TableEntry makeEntry(uint32_t lock, Move move, uint32_t word2, int32_t score, int32_t depth,
                     uint32_t flags);
// Per mille of primary slots taken in this search; 0 without a table.
int32_t hashfull();
inline bool tableExists() { return hashTables.entries != 0; }
// The slot number of a key: its index word modulo N.
inline uint32_t slotOfKey(uint32_t indexKey) { return remainderOf(indexKey, hashTables.slots); }

// ---------------------------------------------------------- entry fields

inline uint32_t entryLock(const TableEntry& e) {
  return e.word[0] ^ e.word[1] ^ e.word[2] ^ e.word[3];
}
inline Move entryMove(const TableEntry& e) { return e.word[1]; }
inline Move entrySecondMove(const TableEntry& e) { return e.word[2] & SecondMoveMask; }
inline bool entrySingular(const TableEntry& e) { return (e.word[2] & SingularBit) != 0; }
inline int32_t entryScore(const TableEntry& e) { return int16_t(e.word[3] & 0xFFFF); }
inline int32_t entryDepth(const TableEntry& e) { return int8_t((e.word[3] >> 16) & 0xFF); }
inline uint32_t entryFlags(const TableEntry& e) { return e.word[3] >> 24; }
inline uint32_t entryAge(const TableEntry& e) { return entryFlags(e) & EntryAgeMask; }
inline bool isLowerBound(const TableEntry& e) { return (entryFlags(e) & EntryLowerBound) != 0; }
inline bool isUpperBound(const TableEntry& e) { return (entryFlags(e) & EntryUpperBound) != 0; }
inline bool isExact(const TableEntry& e) {
  return (entryFlags(e) & (EntryLowerBound | EntryUpperBound)) == 0;
}
// An empty slot (age 0) matches nothing, not even a position whose lock is 0.
inline bool entryMatches(const TableEntry& e, uint32_t lock) {
  return entryAge(e) != 0 && entryLock(e) == lock;
}

// Mate scores are stored relative to the node and read back relative to
// the probing ply; bounds are kept as they are.
int32_t scoreToTable(int32_t score, int ply);
int32_t scoreFromTable(const TableEntry& e, int ply);

// The primary slot only, for the quiescence search.
bool probePrimary(const PlyState& ps, TableEntry& hit);
// A quiescence result: primary slot, unless it holds a main-search result
// of this search or one planted by learning. An older main-search result of
// another position moves to the secondary slot.
void storeQuiescence(const PlyState& ps, int32_t depth, int32_t alpha, int32_t beta);
// The root's result after an iteration: primary slot, when that slot is
// shallower or stale; a planted entry keeps its age, depth 100 stays.
void storeRoot(const PlyState& ps, int32_t depth);
