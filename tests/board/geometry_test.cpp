// The set-based slider reach against a walk done square by square on files
// and ranks, for every square, every slider and many occupancies.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "board/geometry.h"

namespace {

// File and rank steps of directions 0..7: NW N NE E SE S SW W.
constexpr int DirectionFile[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int DirectionRank[8] = {1, 1, 1, 0, -1, -1, -1, 0};

uint64_t walkedReach(int kind, int s, uint64_t occ) {
  uint64_t reach = 0;
  for (int d = 0; d < 8; ++d) {
    const bool diagonal = DirectionFile[d] && DirectionRank[d];
    if ((kind == Rook && diagonal) || (kind == Bishop && !diagonal)) continue;
    int f = fileIndex(s), r = rankIndex(s);
    for (;;) {
      f += DirectionFile[d], r += DirectionRank[d];
      if (f < 0 || f > 7 || r < 0 || r > 7) break;
      reach |= squareBit(makeSquare(f, r));
      if (occ & squareBit(makeSquare(f, r))) break;
    }
  }
  return reach;
}

TEST(SliderReach, EqualsTheSquareBySquareWalk) {
  std::mt19937_64 rng(2026);
  // Empty, full, the corners only, then random boards from sparse to dense.
  std::vector<uint64_t> boards = {0, ~0ull, 0x8100000000000081ull};
  for (int i = 0; i < 300; ++i) {
    uint64_t occ = rng();
    for (int thin = i % 4; thin > 0; --thin) occ &= rng();
    boards.push_back(occ);
  }
  for (uint64_t occ : boards)
    for (int kind : {Bishop, Rook, Queen})
      for (int s = 1; s <= 64; ++s)
        ASSERT_EQ(sliderReach(kind, s, occ), walkedReach(kind, s, occ))
            << "kind " << kind << " square " << s << " occupancy " << std::hex << occ;
}

// The square the slider stands on never counts as a blocker or a target.
TEST(SliderReach, TheOwnSquareNeitherBlocksNorIsReached) {
  for (int s = 1; s <= 64; ++s) {
    const uint64_t own = squareBit(s);
    EXPECT_EQ(sliderReach(Queen, s, own), sliderReach(Queen, s, 0)) << s;
    EXPECT_EQ(sliderReach(Queen, s, 0) & own, 0u) << s;
  }
  // An open queen on d4 reaches 27 squares, one in a corner 21.
  EXPECT_EQ(std::popcount(sliderReach(Queen, makeSquare(3, 3), 0)), 27);
  EXPECT_EQ(std::popcount(sliderReach(Queen, makeSquare(0, 0), 0)), 21);
}

}  // namespace
