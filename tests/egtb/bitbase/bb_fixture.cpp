/*
 * Builds tiny hand-made bitbase segments for the reader's tests. packLevel stores a list of
 * entries in 32-bit words, with each entry taking `width` bits starting from the lowest bit.
 * constantSegment uses packLevel to give every level two 2-bit entries and puts the chosen value
 * only at level 0. bitSegment starts from an all-zero constant segment and rewrites the levels
 * from `bit` down, so the verdict splits on that one bit of the index. writeBytes dumps a string
 * into a binary file.
 */
#include "bb_fixture.h"

#include <fstream>

void packLevel(BitbaseLevel& level, uint32_t width, uint32_t threshold,
               const std::vector<uint32_t>& entries) {
  level.width = width;
  level.threshold = threshold;
  level.count = uint32_t(entries.size());
  // Rounds up to whole words, so 4 entries of width 2 are 8 bits and fit in one word, while 17
  // entries of width 2 are 34 bits and need two words.
  level.words.assign((uint64_t(level.count) * width + 31) / 32, 0);
  for (size_t j = 0; j < entries.size(); ++j)
    for (uint32_t b = 0; b < width; ++b)
      if (entries[j] >> b & 1) {
        // Counts bits across entry boundaries: entry 3 at width 2 puts its bits 0 and 1 at
        // positions 6 and 7 of word 0.
        const uint64_t at = j * width + b;
        level.words[at / 32] |= uint32_t(1) << (at % 32);
      }
}

BitbaseSegment constantSegment(int levels, int value) {
  BitbaseSegment s;
  // The identity permutation leaves the index bits in their own order, so bitSegment's `bit`
  // refers to the index as given.
  for (int i = 0; i < BitbasePermutationBytes; ++i) s.permutation[i] = uint8_t(i);
  s.levels.resize(levels);
  for (int l = 0; l < levels; ++l) {
    // Only level 0 holds the verdict; every higher level's entries are zero.
    const uint32_t e = l == 0 ? uint32_t(value) : 0;
    packLevel(s.levels[l], 2, 1, {e, e});
  }
  return s;
}

BitbaseSegment bitSegment(int levels, int bit, int ifClear, int ifSet) {
  BitbaseSegment s = constantSegment(levels, 0);
  // Above the bit one node; from the bit down two, node 1 the set side.
  packLevel(s.levels[bit], 2, 1, {0, 1});
  // This loop also packs level 0, which the branch below then overwrites with the verdicts.
  for (int l = bit - 1; l >= 0; --l)
    packLevel(s.levels[l], 2, 2, {0, 0, 1, 1});
  // When bit is 0, level 0 is itself the split level, so its two entries are the two verdicts
  // directly.
  if (bit > 0)
    packLevel(s.levels[0], 2, 2,
              {uint32_t(ifClear), uint32_t(ifClear), uint32_t(ifSet), uint32_t(ifSet)});
  else
    packLevel(s.levels[0], 2, 1, {uint32_t(ifClear), uint32_t(ifSet)});
  return s;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, and a failed open or
  // write goes unreported.
  std::ofstream(path, std::ios::binary) << bytes;
}
