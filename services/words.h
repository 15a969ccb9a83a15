// A command line split into words at blanks. Only 0x20 separates: a tab
// belongs to its word, so "isready\t" is not "isready".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct Words {
  std::vector<std::string_view> items;  // views into the caller's line
  size_t next;                          // the word nextWord gives
};

Words splitWords(std::string_view line);

// The next word, or an empty view when none is left.
std::string_view nextWord(Words& words);

// The whole word as a number in [min, max]; false for anything else.
bool readNumberWord(std::string_view word, int min, int max, int& out);
