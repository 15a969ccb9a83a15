// x % d without a division: two multiplications by a reciprocal computed
// once per table size. The remainder is the same as the operator's for
// every 32-bit x and every d >= 1, so slots do not move.
#pragma once

#include <cstdint>

struct Divisor {
  uint32_t d;
  uint64_t reciprocal;  // ceil(2^64 / d); wraps to 0 for d = 1, which still works
};

inline Divisor makeDivisor(uint32_t d) {
  return {d, d ? ~uint64_t(0) / d + 1 : 0};
}

inline uint32_t remainderOf(uint32_t x, const Divisor& v) {
  const uint64_t fraction = v.reciprocal * x;
  return uint32_t((static_cast<unsigned __int128>(fraction) * v.d) >> 64);
}
