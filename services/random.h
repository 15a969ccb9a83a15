// The engine's own random numbers: an additive lagged-Fibonacci generator
// (lags 24 and 55), so that strength-limited play varies from game to game
// without depending on the library's generator.
#pragma once

#include <cstdint>

// Restarts the sequence; the same seed gives the same numbers.
void seedRandom(uint32_t seed);
// The next number, 0 to 2^31 - 1.
int32_t nextRandom();
