#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(Clock, SleepAdvancesTheTickByAtLeastItsLength) {
  // A lower bound only: sleeping never returns early.
  int64_t before = tickMs();
  sleepMs(20);
  EXPECT_GE(tickMs() - before, 20);
}

}  // namespace
