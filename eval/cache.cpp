/*
 * Keeps evaluation scores in one direct-mapped array per side to move, indexed by key[0] modulo
 * the entry count. Each entry holds a 16-bit score under the low 16 bits of evalStamp, so changing
 * the stamp invalidates every entry at once; key[1] with its two mark bits is XOR-ed with a mix of
 * that word.
 */
#include "eval/cache.h"

#include <cstring>

#include "eval/root.h"
#include "platform/divisor.h"

namespace {

EvalCacheEntry* cacheEntries[ColorNb];
Divisor cacheSlots[ColorNb];  // the entry count of each side, 0 = no cache

// word1 with its score sign-extended over the stamp half.
uint32_t entryMix(uint32_t word1) {
  // For a negative score the sign extension fills the stamp half, e.g. score -2 gives 0xFFFFFFFE
  // whatever the stamp.
  return (word1 & 0xFFFF0000u) | uint32_t(int32_t(int16_t(uint16_t(word1))));
}

uint32_t stamp16() { return evalStamp & 0xFFFFu; }

}  // namespace

void setEvalCacheMemory(int color, EvalCacheEntry* entries, uint32_t count) {
  cacheEntries[color] = count ? entries : nullptr;
  // d becomes 0 when either the pointer or the count is absent, and each other function tests d
  // before indexing.
  cacheSlots[color] = makeDivisor(entries ? count : 0);
}

void clearEvalCache() {
  for (int c = 0; c < ColorNb; ++c)
    if (cacheEntries[c]) std::memset(cacheEntries[c], 0, sizeof(EvalCacheEntry) * cacheSlots[c].d);
}

uint32_t evalCacheSize(int color) { return cacheSlots[color].d; }

void prefetchEvalCache(int side, uint32_t indexKey) {
  if (cacheSlots[side].d) __builtin_prefetch(&cacheEntries[side][remainderOf(indexKey, cacheSlots[side])]);
}

EvalCacheProbe probeEvalCache(const PlyState& ply) {
  const int side = ply.side;
  if (!cacheSlots[side].d) return {EvalCacheMiss, false, 0};
  const EvalCacheEntry& e = cacheEntries[side][remainderOf(ply.key[0], cacheSlots[side])];
  // An entry from another stamp is a miss before its key is decoded.
  if (e.word1 >> 16 != stamp16()) return {EvalCacheMiss, false, 0};
  const uint32_t stored = e.word0 ^ entryMix(e.word1);
  const int32_t score = int16_t(uint16_t(e.word1));
  // The warning mark is carried, not compared.
  if ((stored | EvalMarkWarning) == ((ply.key[1] & ~EvalMarkPartial) | EvalMarkWarning))
    return {EvalCacheFull, (stored & EvalMarkWarning) != 0, score};
  // A partial hit needs the partial mark set in the stored key, so a full entry is never returned
  // as partial.
  if ((stored | EvalMarkWarning) == (ply.key[1] | EvalMarkPartial | EvalMarkWarning))
    return {EvalCachePartial, (stored & EvalMarkWarning) != 0, score};
  return {EvalCacheMiss, false, 0};
}

void storeEvalCache(const PlyState& ply, int32_t score, bool partial, bool warning) {
  const int side = ply.side;
  if (!cacheSlots[side].d || score < INT16_MIN || score > INT16_MAX) return;
  EvalCacheEntry& e = cacheEntries[side][remainderOf(ply.key[0], cacheSlots[side])];
  const uint32_t marks = (partial ? EvalMarkPartial : 0) | (warning ? EvalMarkWarning : 0);
  e.word1 = stamp16() << 16 | uint16_t(int16_t(score));
  // Bits 0-1 of key[1] give way to the marks, so keys differing only there match each other.
  e.word0 = ((ply.key[1] & ~3u) | marks) ^ entryMix(e.word1);
}
