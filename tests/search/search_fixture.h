// A quiet engine for in-process searches: default options, fresh tables,
// no input reading, no output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets up the game from a FEN and searches it to `depth`; returns the
  // best move and leaves the root's score in position.ply[0].score.
  Move searchFen(const std::string& fen, int depth, bool chess960 = false);
  // The same in two steps, so that a test can watch the search alone.
  void setupFenOnly(const std::string& fen, bool chess960 = false);
  Move searchPrepared(int depth);
  int32_t rootScore() const;
};
