// Shared set-up for in-process front-end tests: every test starts from the
// start position with all flags cleared.
#pragma once

#include <gtest/gtest.h>

#include <string>

class UciTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Handles the line and returns what it printed.
  static std::string run(const std::string& line);
};
