#include "hash/hashtable.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "eval/cache.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/terms.h"
#include "platform/memory.h"

namespace {

// Buckets stay on 64-byte lines: a primary and secondary pair never
// straddles two.
constexpr size_t LineBytes = 64;

// What probe found at each ply, for the store at the end of that node.
struct ProbeRecord {
  TableBucket* bucket;
  uint32_t key[2];  // the position probed, so a store for another one recomputes
  TableEntry hit;
  bool found;
};

ProbeRecord probeRecords[MaxPly];

void* alignToLine(void* block) {
  uintptr_t p = reinterpret_cast<uintptr_t>(block);
  return reinterpret_cast<void*>((p + LineBytes - 1) & ~uintptr_t(LineBytes - 1));
}

void freeTable() {
  std::free(hashTables.tableBlock);
  hashTables.tableBlock = nullptr;
  hashTables.buckets[White] = hashTables.buckets[Black] = nullptr;
  hashTables.entries = 0;
  hashTables.slots = makeDivisor(0);
  hashTables.tableKB = 0;
  hashTables.tableWritten = 0;
  // Planted learning entries point into this memory; their list is
  // emptied here once learning exists.
  for (ProbeRecord& r : probeRecords) r = ProbeRecord{};
}

void freeEvalCache() {
  std::free(hashTables.cacheBlock);
  hashTables.cacheBlock = nullptr;
  hashTables.evalCacheMemory[White] = hashTables.evalCacheMemory[Black] = nullptr;
  for (int c = White; c <= Black; ++c) setEvalCacheMemory(c, nullptr, 0);
  hashTables.cacheEntries = 0;
  hashTables.cacheKB = 0;
  hashTables.cacheWritten = 0;
}

bool tryTable(uint32_t kb) {
  const uint64_t n = uint64_t(kb) * 1024 / 64;
  // Four sub-tables of n entries: two buckets of n per side.
  void* block = hashAllocate(size_t(n) * 2 * sizeof(TableBucket) + LineBytes);
  if (!block) return false;
  hashTables.tableBlock = block;
  hashTables.buckets[White] = static_cast<TableBucket*>(alignToLine(block));
  hashTables.buckets[Black] = hashTables.buckets[White] + n;
  hashTables.entries = uint32_t(n);
  hashTables.slots = makeDivisor(uint32_t(n));
  hashTables.tableKB = kb;
  return true;
}

bool tryEvalCache(uint32_t kb) {
  const uint64_t n = uint64_t(kb) * 1024 / 16;
  void* block = hashAllocate(size_t(n) * 2 * sizeof(EvalCacheEntry) + LineBytes);
  if (!block) return false;
  hashTables.cacheBlock = block;
  hashTables.evalCacheMemory[White] = static_cast<EvalCacheEntry*>(alignToLine(block));
  hashTables.evalCacheMemory[Black] = hashTables.evalCacheMemory[White] + n;
  // Fresh memory is zero already: no clearing here.
  for (int c = White; c <= Black; ++c)
    setEvalCacheMemory(c, hashTables.evalCacheMemory[c], uint32_t(n));
  hashTables.cacheEntries = uint32_t(n);
  hashTables.cacheKB = kb;
  return true;
}


TableBucket& bucketOf(const PlyState& ps) { return tableBucket(ps.side, ps.key[0]); }

}  // namespace

TableEntry makeEntry(uint32_t lock, Move move, uint32_t word2, int32_t score, int32_t depth,
                     uint32_t flags) {
  TableEntry e;
  e.word[1] = move;
  e.word[2] = word2;
  e.word[3] = uint32_t(uint16_t(int16_t(score))) | uint32_t(uint8_t(int8_t(depth))) << 16 |
              flags << 24;
  e.word[0] = lock ^ e.word[1] ^ e.word[2] ^ e.word[3];
  return e;
}

TableBucket& tableBucket(int side, uint32_t indexKey) {
  return hashTables.buckets[side][slotOfKey(indexKey)];
}

HashTables hashTables{};
// The malloc family underneath: never calls the engine's new-handler.
void* (*hashAllocate)(size_t bytes) = allocateLargeZeroed;

HashSizes splitHash(uint32_t totalKB) {
  uint32_t table = uint32_t((uint64_t(totalKB) * 4 + 4) / 5);  // rounded up
  if (table < 4) table = 4;
  uint32_t cache = totalKB > table ? totalKB - table : 0;
  if (cache < 1) cache = 1;
  return {table, cache};
}

uint32_t allocateTable(uint32_t kb) {
  freeTable();
  if (tryTable(kb)) return kb;
  if (tryTable(TableFallbackKB)) return TableFallbackKB;
  return 0;
}

uint32_t allocateEvalCache(uint32_t kb) {
  freeEvalCache();
  if (tryEvalCache(kb)) return kb;
  if (tryEvalCache(CacheFallbackKB)) return CacheFallbackKB;
  return 0;
}

namespace {

// The pawn hash is small beside the others: a thirty-second of the memory,
// within its own limits; its hit rate is high at any size.
void sizePawnHash(uint32_t totalKB) {
  const uint64_t want = uint64_t(totalKB) * 1024 / 32 / sizeof(PawnEntry);
  setPawnHashSize(int(std::min<uint64_t>(want, PawnHashMaxEntries)));
}

}  // namespace

HashResult setHashSize(int32_t megabytes) {
  HashResult r{};
  // 64 bits: a value of 4194304 MB must clamp, not wrap to 0 KB.
  int64_t total = int64_t(megabytes) * 1024;
  if (total <= 1024) {
    r.ignored = true;
  } else {
    if (total < HashMinKB) total = HashMinKB;
    if (total > HashMaxKB) total = HashMaxKB;
    HashSizes want = splitHash(uint32_t(total));
    if (want.tableKB != hashTables.tableKB) {
      uint32_t got = allocateTable(want.tableKB);
      r.tableFallback = got != 0 && got != want.tableKB;
      r.tableMissing = got == 0;
    }
    if (want.cacheKB != hashTables.cacheKB) {
      uint32_t got = allocateEvalCache(want.cacheKB);
      r.cacheFallback = got != 0 && got != want.cacheKB;
      r.cacheMissing = got == 0;
    }
    sizePawnHash(uint32_t(total));
  }
  r.tableKB = hashTables.tableKB;
  r.cacheKB = hashTables.cacheKB;
  return r;
}

bool initHashTables() {
  HashSizes sizes = splitHash(HashDefaultKB);
  if (allocateTable(sizes.tableKB) && allocateEvalCache(sizes.cacheKB)) {
    sizePawnHash(HashDefaultKB);
    return true;
  }
  freeHashTables();
  return false;
}

void freeHashTables() {
  freeTable();
  freeEvalCache();
}

// Fresh memory is already zero: skipping it keeps untouched pages out of
// the resident set until a search needs them.
void clearTable() {
  if (!hashTables.tableWritten) return;
  std::memset(hashTables.buckets[White], 0,
              size_t(hashTables.entries) * 2 * sizeof(TableBucket));
  hashTables.tableWritten = 0;
}

void clearHashTables() {
  clearTable();
  if (hashTables.cacheWritten) clearEvalCache();
  hashTables.cacheWritten = 0;
  clearMaterialTable();
  clearPawnHash();
  clearBishopCache();
}

void newSearch() {
  const uint32_t age = hashTables.age;
  hashTables.age = age < AgeFirst || age >= AgeLast ? AgeFirst : age + 1;
  hashTables.fill = 0;
  // The search is what writes the evaluation cache.
  hashTables.cacheWritten = hashTables.cacheEntries != 0;
}

void writeSignatureSlots(uint32_t searchStamp) {
  hashTables.searchStamp = searchStamp;
  hashTables.ageStamp[0] = searchStamp;
  hashTables.ageStamp[AgeProtected] = searchStamp;
  hashTables.ageStamp[hashTables.age] = searchStamp;
}

bool stampAllowsCut(const TableEntry& e) {
  return hashTables.ageStamp[entryAge(e)] == hashTables.searchStamp;
}

bool probe(const PlyState& ps, TableEntry& hit) {
  assert(ps.plyIndex < MaxPly);
  ProbeRecord& r = probeRecords[ps.plyIndex];
  r.found = false;
  r.bucket = nullptr;
  if (!tableExists()) return false;
  r.bucket = &bucketOf(ps);
  r.key[0] = ps.key[0];
  r.key[1] = ps.key[1];
  const uint32_t lock = ps.key[1];
  if (entryMatches(r.bucket->primary, lock))
    r.hit = r.bucket->primary;
  else if (entryMatches(r.bucket->secondary, lock))
    r.hit = r.bucket->secondary;
  else
    return false;
  r.found = true;
  hit = r.hit;
  return true;
}

int32_t scoreToTable(int32_t score, int ply) {
  if (score > MateThreshold) return score + ply - 1;
  if (score < -MateThreshold) return score - ply + 1;
  return score;
}

int32_t scoreFromTable(const TableEntry& e, int ply) {
  int32_t v = entryScore(e);
  if (!isExact(e)) return v;
  if (v > MateThreshold) return v + 1 - ply;
  if (v < -MateThreshold) return v - 1 + ply;
  return v;
}

namespace {

// The score to store and its bound flag: exact inside the window (mates
// relative to the node), else a bound that never claims more than the cap.
int32_t boundedScore(int32_t s, int32_t alpha, int32_t beta, int ply, uint32_t& flags) {
  if (s > alpha && s < beta) return scoreToTable(s, ply);
  if (s >= beta) {
    flags |= EntryLowerBound;
    return s >= MateBoundCap ? MateBoundCap : s;
  }
  flags |= EntryUpperBound;
  return s <= -MateBoundCap ? -MateBoundCap : s;
}

}  // namespace

void store(const PlyState& ps, int32_t depth, int32_t alpha, int32_t beta,
           const NodeHints& hints) {
  if (!tableExists()) return;
  assert(ps.plyIndex < MaxPly && depth >= -128 && depth <= 127);
  ProbeRecord& r = probeRecords[ps.plyIndex];
  if (!r.bucket || r.key[0] != ps.key[0] || r.key[1] != ps.key[1]) {
    // No probe of this position at this ply: nothing to remember from it.
    r = ProbeRecord{&bucketOf(ps), {ps.key[0], ps.key[1]}, {}, false};
  }
  TableBucket& b = *r.bucket;
  const uint32_t lock = ps.key[1];
  const uint32_t age = hashTables.age;
  const TableEntry& p = b.primary;
  const uint32_t pAge = entryAge(p);
  const int32_t pDepth = entryDepth(p);
  // A result without a move, such as a null-move cut, keeps the move the
  // position has: it is still the best guess for the next visit.
  Move move = ps.bestMove;
  if (!move) {
    if (entryMatches(p, lock)) move = entryMove(p);
    else if (entryMatches(b.secondary, lock)) move = entryMove(b.secondary);
    else if (r.found) move = entryMove(r.hit);
  }

  // 1. The slot.
  TableEntry* target = &b.primary;
  uint32_t flags = age;
  if (pDepth > depth && pAge == age) {
    target = &b.secondary;
  } else if (pAge == AgeProtected) {
    if (!entryMatches(p, lock))
      target = &b.secondary;
    else if (depth < pDepth)
      return;
    else
      flags = AgeProtected;  // a deep enough result keeps the protection
  } else {
    if (pAge != 0 && !entryMatches(p, lock)) b.secondary = p;
    if (pAge != age || pDepth <= 0) ++hashTables.fill;
  }

  // 2. and 3. Flags and score.
  if (hints.mateThreat) flags |= EntryThreat;
  const int32_t s = ps.score;
  assert(s >= -30000 - MaxPly && s <= 30000 + MaxPly);
  // A bound of this search at least as deep with the same score, met from
  // the other side, pins the score: exact.
  const TableEntry& h = r.hit;
  const bool pinned = r.found && entryAge(h) == age && entryDepth(h) >= depth &&
                      entryScore(h) == s &&
                      ((isUpperBound(h) && s >= beta) || (isLowerBound(h) && s <= alpha));
  const int32_t stored = pinned ? scoreToTable(s, ps.plyIndex)
                                : boundedScore(s, alpha, beta, ps.plyIndex, flags);

  // 4. The words.
  uint32_t word2 = (hints.secondMove & SecondMoveMask) | (hints.singular ? SingularBit : 0);
  *target = makeEntry(lock, move, word2, stored, depth, flags);
  hashTables.tableWritten = 1;
}

Move probePrimaryMove(const PlyState& ps) {
  TableEntry e;
  return probePrimary(ps, e) ? entryMove(e) : MoveNone;
}

int32_t hashfull() {
  if (!tableExists()) return 0;
  double permill = double(hashTables.fill) * 500.0 / double(hashTables.entries);
  return permill >= 1000.0 ? 1000 : int32_t(permill);
}

void prefetchEntries(int side, uint32_t indexKey) {
  if (tableExists()) __builtin_prefetch(&hashTables.buckets[side][slotOfKey(indexKey)]);
  prefetchEvalCache(side, indexKey);
}

bool probePrimary(const PlyState& ps, TableEntry& hit) {
  if (!tableExists()) return false;
  const TableEntry& e = bucketOf(ps).primary;
  if (!entryMatches(e, ps.key[1])) return false;
  hit = e;
  return true;
}

void storeQuiescence(const PlyState& ps, int32_t depth, int32_t alpha, int32_t beta) {
  if (!tableExists()) return;
  TableBucket& b = bucketOf(ps);
  const uint32_t pAge = entryAge(b.primary);
  const int32_t pDepth = entryDepth(b.primary);
  // Main-search results of this search, and planted ones, stay.
  if (pDepth > 0 && (pAge == hashTables.age || pAge == AgeProtected)) return;
  // An older search's main-search result of another position moves to the
  // secondary slot rather than vanish. Quiescence results are cheap to find
  // again and would only flush the secondary slot: they are overwritten.
  if (pDepth > 0 && !entryMatches(b.primary, ps.key[1])) b.secondary = b.primary;
  if (pAge != hashTables.age || pDepth <= 0) ++hashTables.fill;
  uint32_t flags = hashTables.age;
  const int32_t stored = boundedScore(ps.score, alpha, beta, ps.plyIndex, flags);
  b.primary = makeEntry(ps.key[1], ps.bestMove, 0, stored, depth, flags);
  hashTables.tableWritten = 1;
}

void storeRoot(const PlyState& ps, int32_t depth) {
  if (!tableExists()) return;
  TableBucket& b = bucketOf(ps);
  const TableEntry& p = b.primary;
  const uint32_t pAge = entryAge(p);
  const bool same = entryMatches(p, ps.key[1]);
  if (pAge == hashTables.age && entryDepth(p) >= depth) return;  // deeper and current
  if (same && entryDepth(p) == 100) return;
  if (pAge != hashTables.age) ++hashTables.fill;
  const uint32_t flags = same && pAge == AgeProtected ? AgeProtected : hashTables.age;
  b.primary = makeEntry(ps.key[1], ps.bestMove, 0, scoreToTable(ps.score, ps.plyIndex), depth, flags);
  hashTables.tableWritten = 1;
}
