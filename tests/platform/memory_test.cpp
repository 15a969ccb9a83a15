#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool allZero(const void* block, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i]) return false;
  return true;
}

// The hash tables start empty: every block is zero even where the allocator
// hands back memory a previous block dirtied, small and large alike.
TEST(LargeBlocks, AreZeroedEvenWhenTheMemoryIsReused) {
  constexpr size_t Mega = size_t(1) << 20;
  const size_t sizes[] = {1, 64, 4096, 2 * Mega - 1, 2 * Mega, 2 * Mega + 1, 5 * Mega + 17};
  for (size_t bytes : sizes) {
    for (int round = 0; round < 3; ++round) {
      void* block = allocateLargeZeroed(bytes);
      ASSERT_NE(block, nullptr) << bytes;
      EXPECT_TRUE(allZero(block, bytes)) << bytes << " bytes, round " << round;
      std::memset(block, 0xA5, bytes);
      std::free(block);  // the blocks' documented release
    }
  }
}

#if defined(__linux__)
// Blocks of 2 MB and more start on a 2 MB boundary, where the system can
// back them with large pages from their first byte on.
TEST(LargeBlocks, LargeOnesStartOnALargePageBoundary) {
  constexpr size_t LargePage = size_t(2) << 20;
  for (size_t bytes : {LargePage, 3 * LargePage + 5}) {
    void* block = allocateLargeZeroed(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LargePage, 0u) << bytes;
    std::free(block);
  }
}
#endif

}  // namespace
