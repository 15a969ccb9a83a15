/*
 * Checks the text the output helpers produce: best-move lines with and without a ponder move,
 * promotion letters, bare move text, and that each sent line reaches standard output ending in a
 * single newline.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/types.h"
#include "services/output.h"

namespace {

constexpr Move E2E4 = makeMoveWord(13, 29, WPawn, 0, 0, MoveDoubleStep);
constexpr Move E7E5 = makeMoveWord(53, 37, BPawn, 0, 0, MoveDoubleStep);

TEST(Output, BestMoveLines) {
  struct Case {
    Move best;
    Move ponder;
    const char* line;
  };
  // A null best move prints as 0000 and a null ponder move adds nothing. A promotion appends the
  // piece letter in lower case for either colour.
  const Case cases[] = {
      {MoveNone, MoveNone, "bestmove 0000"},
      {E2E4, MoveNone, "bestmove e2e4"},
      {E2E4, E7E5, "bestmove e2e4 ponder e7e5"},
      {makeMoveWord(53, 61, WPawn, 0, WQueen), MoveNone, "bestmove e7e8q"},
      {makeMoveWord(12, 5, BPawn, 0, BKnight), MoveNone, "bestmove d2e1n"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatBestMove(c.best, c.ponder), c.line);
}

TEST(Output, MoveTextHasNoLeadingBlank) {
  EXPECT_EQ(moveText(E2E4), "e2e4");
  EXPECT_EQ(moveText(MoveNone), "0000");
}

// Standard output is captured around both calls. infoString adds the info string prefix, and both
// lines end in one newline with no blank line between them.
TEST(Output, LinesEndInOneFeed) {
  testing::internal::CaptureStdout();
  sendLine("readyok");
  infoString("refused FEN: x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\ninfo string refused FEN: x\n");
}

}  // namespace
