// One segment of a bitbase: a bit permutation of the position index and a
// layered decision diagram over the permuted bits that gives the verdict.
//
// Level l tests bit l of the permuted index; the walk starts at node 0 of
// the top level. A level's first `threshold` nodes keep two entries (the
// next node for bit 0 and for bit 1); every later node keeps one entry e
// whose children are e and e + 1. Entries are `width`-bit fields packed
// into 32-bit words, low bits first, crossing word boundaries. Below level
// 0 a node is the verdict itself.
#pragma once

#include <cstdint>
#include <vector>

// Verdicts, for the side to move.
constexpr int BitbaseWin = 0;
constexpr int BitbaseDraw = 1;
constexpr int BitbaseLoss = 2;
constexpr int BitbaseUnknown = -1;

constexpr int BitbasePermutationBytes = 32;

struct BitbaseLevel {
  uint32_t width = 0;  // bits per entry, 1..32
  uint32_t count = 0;  // entries
  uint32_t threshold = 0;
  std::vector<uint32_t> words;  // (count * width + 31) / 32 words
};

struct BitbaseSegment {
  uint8_t permutation[BitbasePermutationBytes] = {};
  std::vector<BitbaseLevel> levels;  // levels[0] is the bottom
};

// Entry j of a level.
uint32_t levelEntry(const BitbaseLevel& level, uint64_t j);

// Nodes of a level: `threshold` with two entries, the rest with one.
uint64_t levelNodes(const BitbaseLevel& level);

// Index bit i moves to bit permutation[i] % 32.
uint32_t permuteIndex(const uint8_t* permutation, uint32_t index);

// Whether every walk stays inside the diagram and ends in a verdict: the
// check made once at load so that the walk itself needs none.
bool segmentIsSound(const BitbaseSegment& segment);

// The verdict of a sound segment for `index` (before permutation).
int walkSegment(const BitbaseSegment& segment, uint32_t index);
