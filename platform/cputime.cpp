/*
 * Converts the process CPU-time clock to milliseconds, truncating the nanoseconds.
 */
#include "platform/cputime.h"

#include <time.h>

int64_t processCpuMs() {
  timespec t;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
