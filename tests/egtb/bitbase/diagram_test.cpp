// The diagram builder: every cared-for index walks to its value, whatever
// the bit order; constant and empty inputs stay tiny; the order search
// finds what the identity misses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "egtb/bitbase/diagram.h"
#include "egtb/bitbase/segment.h"

namespace {

// Values with structure (a verdict from a few index bits, as real tables
// have) and noise, and a share of don't-cares.
std::vector<uint8_t> mixedValues(int bits, std::mt19937& rng) {
  std::vector<uint8_t> v(size_t(1) << bits);
  const uint32_t mask = rng() & ((1u << bits) - 1);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint32_t r = rng() % 16;
    if (r < 3)
      v[i] = BitbaseDontCare;
    else if (r < 6)
      v[i] = uint8_t(rng() % 3);
    else
      v[i] = uint8_t(std::popcount(uint32_t(i) & mask) % 3);
  }
  return v;
}

void expectWalksAgree(const std::vector<uint8_t>& values, int bits, const uint8_t* permutation) {
  const BitbaseSegment s = buildDiagram(values.data(), bits, permutation);
  ASSERT_EQ(s.levels.size(), size_t(bits));
  ASSERT_TRUE(segmentIsSound(s));
  for (uint32_t i = 0; i < values.size(); ++i)
    if (values[i] != BitbaseDontCare) {
      ASSERT_EQ(walkSegment(s, i), values[i]) << "index " << i;
    }
}

TEST(BitbaseDiagram, WalkGivesEveryCaredForValueUnderAnyOrder) {
  std::mt19937 rng(20240611);
  for (int bits = 1; bits <= 12; ++bits) {
    SCOPED_TRACE(bits);
    const std::vector<uint8_t> values = mixedValues(bits, rng);
    uint8_t permutation[BitbasePermutationBytes];
    identityPermutation(permutation);
    expectWalksAgree(values, bits, permutation);
    std::reverse(permutation, permutation + bits);
    expectWalksAgree(values, bits, permutation);
    for (int round = 0; round < 3; ++round) {
      std::shuffle(permutation, permutation + bits, rng);
      expectWalksAgree(values, bits, permutation);
    }
    chooseOrder(values.data(), bits, permutation);
    expectWalksAgree(values, bits, permutation);
  }
}

TEST(BitbaseDiagram, OneEntryNodesAreMadeWhereChildrenFollowEachOther) {
  // Neighbours hold (v, v + 1 mod 3): two of the three bottom nodes have
  // children that follow each other.
  const int bits = 10;
  std::vector<uint8_t> values(size_t(1) << bits);
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t((i / 2 + i % 2) % 3);
  uint8_t permutation[BitbasePermutationBytes];
  identityPermutation(permutation);
  const BitbaseSegment s = buildDiagram(values.data(), bits, permutation);
  uint64_t single = 0;
  for (const BitbaseLevel& level : s.levels) single += levelNodes(level) - level.threshold;
  EXPECT_GT(single, 0u);
  for (uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(walkSegment(s, i), values[i]);
}

TEST(BitbaseDiagram, ConstantAndEmptyInputsGiveOneNodePerLevel) {
  const int bits = 12;
  for (const uint8_t fill :
       {uint8_t(BitbaseWin), uint8_t(BitbaseDraw), uint8_t(BitbaseLoss), BitbaseDontCare}) {
    std::vector<uint8_t> values(size_t(1) << bits, fill);
    uint8_t permutation[BitbasePermutationBytes];
    identityPermutation(permutation);
    const BitbaseSegment s = buildDiagram(values.data(), bits, permutation);
    ASSERT_TRUE(segmentIsSound(s));
    for (const BitbaseLevel& level : s.levels) {
      EXPECT_EQ(levelNodes(level), 1u);
      EXPECT_EQ(level.words.size(), 1u);
    }
    if (fill != BitbaseDontCare) {
      EXPECT_EQ(walkSegment(s, 1234), fill);
    }
  }
  // A constant with don't-cares scattered in it is still that constant.
  std::vector<uint8_t> values(size_t(1) << bits, BitbaseLoss);
  for (size_t i = 0; i < values.size(); i += 7) values[i] = BitbaseDontCare;
  uint8_t permutation[BitbasePermutationBytes];
  identityPermutation(permutation);
  const BitbaseSegment s = buildDiagram(values.data(), bits, permutation);
  for (const BitbaseLevel& level : s.levels) EXPECT_EQ(levelNodes(level), 1u);
}

TEST(BitbaseDiagram, OrderSearchPairsBitsTheVerdictCompares) {
  // Win exactly when the low half of the index equals the high half: under
  // the identity every low half is its own node; tested side by side the
  // diagram stays narrow.
  const int bits = 16, half = bits / 2;
  std::vector<uint8_t> values(size_t(1) << bits);
  for (uint32_t i = 0; i < values.size(); ++i)
    values[i] = (i & ((1u << half) - 1)) == (i >> half) ? BitbaseWin : BitbaseLoss;
  uint8_t identity[BitbasePermutationBytes];
  identityPermutation(identity);
  const uint64_t plain = segmentBytes(buildDiagram(values.data(), bits, identity));
  const BitbaseSegment small = buildSmallDiagram(values.data(), bits);
  EXPECT_LT(segmentBytes(small) * 4, plain);
  for (uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(walkSegment(small, i), values[i]);

  // On noise nothing is gained, and nothing may be lost.
  std::mt19937 rng(7);
  const std::vector<uint8_t> noise = mixedValues(bits, rng);
  EXPECT_LE(segmentBytes(buildSmallDiagram(noise.data(), bits)),
            segmentBytes(buildDiagram(noise.data(), bits, identity)));
}

}  // namespace
