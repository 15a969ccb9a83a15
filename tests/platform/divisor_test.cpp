#include "platform/divisor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

// Slot numbers must not move: the remainder equals the operator's for table
// sizes of every kind (tiny, the 16 MB default's 209735, a power of two,
// the largest) and for the keys at the edges and at random.
TEST(Divisor, RemainderEqualsTheOperatorsForEveryKeyKind) {
  const uint32_t divisors[] = {1, 2, 3, 7, 10, 1000, 52432, 209735, 262144, 1u << 31,
                               0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  std::mt19937 rng(12345);
  for (uint32_t d : divisors) {
    const Divisor v = makeDivisor(d);
    const uint32_t edges[] = {0, 1, d - 1, d, d + 1, 2 * d - 1, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (uint32_t x : edges) EXPECT_EQ(remainderOf(x, v), x % d) << x << " % " << d;
    for (int i = 0; i < 200000; ++i) {
      const uint32_t x = uint32_t(rng());
      ASSERT_EQ(remainderOf(x, v), x % d) << x << " % " << d;
    }
  }
}

TEST(Divisor, RandomDivisorsAgreeToo) {
  std::mt19937 rng(777);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t d = std::max(1u, uint32_t(rng()) >> (rng() % 32));
    const Divisor v = makeDivisor(d);
    for (int j = 0; j < 200; ++j) {
      const uint32_t x = uint32_t(rng());
      ASSERT_EQ(remainderOf(x, v), x % d) << x << " % " << d;
    }
  }
}
