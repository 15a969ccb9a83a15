/*
 * Checks the word splitter. splitWords takes a line, and nextWord hands out its words in order,
 * split only at blanks, then returns empty views once the line is used up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/words.h"

namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

const SplitCase SplitCases[] = {
    {"", {}},
    {"    ", {}},
    {"isready", {"isready"}},
    {"  go   depth  5 ", {"go", "depth", "5"}},
    // Only the blank separates: tabs, carriage returns and the like stay.
    {"isready\t", {"isready\t"}},
    {"a\tb c", {"a\tb", "c"}},
    {"debug\ron", {"debug\ron"}},
};

TEST(Words, SplitsAtBlanksOnly) {
  for (const SplitCase& c : SplitCases) {
    Words w = splitWords(c.line);
    std::vector<std::string> got;
    // The loop stops at the first empty view. The expected lists therefore also prove that
    // leading, inner and trailing runs of blanks never yield an empty word, and that a blank line
    // yields none at all.
    for (std::string_view v = nextWord(w); !v.empty(); v = nextWord(w)) got.emplace_back(v);
    EXPECT_EQ(got, c.words) << "line: \"" << c.line << "\"";
  }
}

// Once the words are used up, each further call keeps returning an empty view rather than failing.
TEST(Words, NextWordIsEmptyOnceUsedUp) {
  Words w = splitWords("fen x");
  EXPECT_EQ(nextWord(w), "fen");
  EXPECT_EQ(nextWord(w), "x");
  EXPECT_EQ(nextWord(w), "");
  EXPECT_EQ(nextWord(w), "");
}

}  // namespace
