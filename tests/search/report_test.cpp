// Score text of the principal variation line.
#include <gtest/gtest.h>

#include <string>

#include "search/report.h"
#include "services/options.h"

namespace {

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
  for (int i = 0; i < 400; ++i) line.add("0123456789");
  EXPECT_LT(line.length, ReportLineSize);
  EXPECT_EQ(line.text[line.length], '\0');
}

// Deeper results are never pushed below shallower ones, and the entry just
// below the shown lines becomes a sentinel.
TEST(Report, MultiPvTableSortsAndPrintsFromDepthFour) {
  const int32_t savedMultiPv = engineOptions.multiPV;
  engineOptions.multiPV = 2;
  const Move moves[] = {101, 102, 103, 104};
  startMultiPv(moves, 4);
  struct Step {
    Move move;
    int32_t score;
    int depth;
    const char* printed;
  } steps[] = {
      {101, 10, 4, "info multipv 1 A\n"},
      {102, 30, 4, "info multipv 1 B\ninfo multipv 2 A\n"},
      {103, 20, 3, ""},
      {104, 50, 5, "info multipv 1 D\ninfo multipv 2 B\n"},
  };
  for (const Step& s : steps) {
    ReportLine text;
    text.add(std::string(1, char('A' + s.move - 101)).c_str());
    testing::internal::CaptureStdout();
    recordMultiPv(s.move, s.score, BoundExact, s.depth, 0, 4, text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), s.printed) << "after move " << s.move;
  }
  // C's shallower 20 stayed under A's deeper 10 and then fell to the
  // sentinel slot below the two shown lines.
  EXPECT_EQ(multiPvTable[2].move, 101u);
  EXPECT_EQ(multiPvTable[2].score, -30000);
  EXPECT_EQ(multiPvTable[2].depth, -9999);
  EXPECT_EQ(multiPvTable[3].move, 103u);
  engineOptions.multiPV = savedMultiPv;
}

}  // namespace
