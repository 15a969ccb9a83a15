// Score text of the principal variation line.
#include <gtest/gtest.h>

#include "frontend/report.h"

namespace {

// 29000 still prints as centipawns while 29997 prints as mate 2; the two mate 145 cases also carry
// a bound word.
TEST(Report, ScoreText) {
  struct {
    int32_t score;
    const char* text;
  } cases[] = {
      {35, "cp 35 "},          {-120, "cp -120 "},       {29000, "cp 29000 "},
      {-29000, "cp -29000 "},  {29999, "mate 1 "},       {29997, "mate 2 "},
      {-29998, "mate -1 "},    {-29996, "mate -2 "},      {29711, "mate 145 lowerbound "},
      {-29710, "mate -145 upperbound "},
  };
  for (auto c : cases) {
    ReportLine line;
    addScore(line, c.score);
    EXPECT_STREQ(line.text, c.text) << c.score;
  }
}

TEST(Report, LineNeverOverrunsItsBuffer) {
  ReportLine line;
  // Four hundred ten-character adds, 4000 characters in all, force the text to be cut; its length
  // must stay below the buffer size with a terminator after it.
  for (int i = 0; i < 400; ++i) line.add("0123456789");
  EXPECT_LT(line.length, ReportLineSize);
  EXPECT_EQ(line.text[line.length], '\0');
}

}  // namespace
