#include "services/random.h"

namespace {

constexpr int LongLag = 55;
constexpr int ShortLag = 24;

uint32_t ring[LongLag];
int head;  // ring[head] is x(n - 55); x(n - 24) is 31 places further on
bool seeded = false;

}  // namespace

void seedRandom(uint32_t seed) {
  // Fill the ring from a linear congruential sequence; one odd entry is
  // enough for the full period, so force the first.
  uint32_t x = seed;
  for (uint32_t& v : ring) {
    x = x * 1664525u + 1013904223u;
    v = x;
  }
  ring[0] |= 1;
  head = 0;
  seeded = true;
  for (int i = 0; i < 4 * LongLag; ++i) nextRandom();
}

int32_t nextRandom() {
  if (!seeded) seedRandom(0x5EED);
  const int shortIndex = (head + LongLag - ShortLag) % LongLag;
  ring[head] += ring[shortIndex];
  const uint32_t v = ring[head];
  head = (head + 1) % LongLag;
  return int32_t(v >> 1);
}
