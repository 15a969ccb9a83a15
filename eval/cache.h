// The evaluation cache: one array per side to move, entries of two words.
// The memory belongs to the transposition-table code, which hands it over
// with setEvalCacheMemory; without it every probe misses and nothing is
// stored.
#pragma once

#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- constants

// Marks in the low two bits of the stored key.
constexpr uint32_t EvalMarkPartial = 1;  // only the score before the lazy exit
constexpr uint32_t EvalMarkWarning = 2;  // the position carries the evaluation warning

// ------------------------------------------------------------------ records

// Layout (8 bytes, little words first):
//   word0  32  key[1] with bits 0-1 replaced by the marks, XOR-ed with
//              entryMix(word1) so that a torn or foreign entry fails the check
//   word1  32  bits 16-31 low 16 bits of evalStamp, bits 0-15 the score
//              (signed, side to move's view)
struct EvalCacheEntry {
  uint32_t word0;
  uint32_t word1;
};
static_assert(sizeof(EvalCacheEntry) == 8);

enum EvalCacheHit : uint8_t { EvalCacheMiss, EvalCacheFull, EvalCachePartial };

struct EvalCacheProbe {
  EvalCacheHit hit;
  bool warning;
  int32_t score;
};

// ---------------------------------------------------------------- functions

// Hands the cache its memory: `entries` entries for the side to move
// `color`. A null pointer or a count of 0 removes that array. The caller
// owns the memory and clears it with clearEvalCache after allocating.
void setEvalCacheMemory(int color, EvalCacheEntry* entries, uint32_t count);
// Zeroes both arrays (with the transposition table, and on "Clear Hash").
void clearEvalCache();
// Entries of the array for `color`; 0 when the cache is absent.
uint32_t evalCacheSize(int color);

// An entry for this ply under the current evalStamp, if any.
EvalCacheProbe probeEvalCache(const PlyState& ply);
// Starts loading the entry a probe with this first key would read.
void prefetchEvalCache(int side, uint32_t indexKey);
// Stores a score; scores that do not fit 16 bits are not stored.
void storeEvalCache(const PlyState& ply, int32_t score, bool partial, bool warning);
