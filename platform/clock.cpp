/*
 * Monotonic-clock readings in milliseconds and microseconds, and a millisecond sleep.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>

int64_t tickMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int64_t tickUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void sleepMs(int ms) {
  if (ms <= 0) return;
  timespec rest = {ms / 1000, long(ms % 1000) * 1000000};
  // nanosleep writes the unslept remainder back into rest, so after a signal only what is left is
  // slept.
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}
