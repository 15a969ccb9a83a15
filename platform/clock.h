// Wall-clock time for the time control and the poll.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point; never goes backwards.
int64_t tickMs();

// Microseconds on the same clock, for timing short calls.
int64_t tickUs();

void sleepMs(int ms);
