/*
 * Reads and walks a segment's packed diagram. levelEntry extracts one field and levelNodes counts
 * a level's nodes. segmentIsSound checks once that every entry a walk can reach names a node or
 * verdict on the level below. walkSegment then goes from node 0 of the top level down to a verdict
 * with no checks of its own.
 */
#include "egtb/bitbase/segment.h"

#include <cstddef>

uint32_t levelEntry(const BitbaseLevel& level, uint64_t j) {
  const uint64_t bit = j * level.width;
  const uint64_t word = bit >> 5;
  const uint32_t shift = uint32_t(bit & 31);
  uint64_t v = level.words[word] >> shift;
  // A field that crosses a word boundary takes its high bits from the next word: width 5 at bit 30
  // takes 2 bits from one word and 3 from the next.
  if (shift + level.width > 32) v |= uint64_t(level.words[word + 1]) << (32 - shift);
  return level.width >= 32 ? uint32_t(v) : uint32_t(v & ((uint64_t(1) << level.width) - 1));
}

uint64_t levelNodes(const BitbaseLevel& level) {
  const uint64_t pairs = uint64_t(level.threshold) * 2;
  // Threshold 3 with count 10 gives 6 two-entry slots and 4 one-entry nodes, so 7 nodes.
  if (pairs > level.count) return 0;  // not a valid level
  return level.threshold + (level.count - pairs);
}

uint32_t permuteIndex(const uint8_t* permutation, uint32_t index) {
  uint32_t out = 0;
  for (int i = 0; index; ++i, index >>= 1)
    if (index & 1) out |= uint32_t(1) << (permutation[i] & 31);
  return out;
}

bool segmentIsSound(const BitbaseSegment& segment) {
  if (segment.levels.empty() || segment.levels.size() > 32) return false;
  if (levelNodes(segment.levels.back()) == 0) return false;  // the walk starts at node 0
  for (size_t l = segment.levels.size(); l-- > 0;) {
    const BitbaseLevel& level = segment.levels[l];
    if (level.width < 1 || level.width > 32) return false;
    if (level.words.size() != (uint64_t(level.count) * level.width + 31) / 32) return false;
    // What the entries may name: nodes of the level below, or verdicts.
    const uint64_t below = l > 0 ? levelNodes(segment.levels[l - 1]) : 3;
    for (uint64_t j = 0; j < level.count; ++j) {
      const uint64_t e = levelEntry(level, j);
      const bool single = j >= uint64_t(level.threshold) * 2;
      // A one-entry node also leads to e + 1, so that must stay below the limit too.
      if (e + (single ? 1 : 0) >= below) return false;
    }
  }
  return true;
}

int walkSegment(const BitbaseSegment& segment, uint32_t index) {
  const uint32_t permuted = permuteIndex(segment.permutation, index);
  uint64_t node = 0;
  for (size_t l = segment.levels.size(); l-- > 0;) {
    const BitbaseLevel& level = segment.levels[l];
    const uint32_t b = (permuted >> l) & 1;
    // The threshold two-entry nodes fill the first 2 * threshold entries, so one-entry node k sits
    // at entry k + threshold: with threshold 2, node 3 reads entry 5.
    node = node >= level.threshold ? levelEntry(level, node + level.threshold) + b
                                   : levelEntry(level, 2 * node + b);
  }
  return int(node);
}
