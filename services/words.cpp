/*
 * Splits a command line into views and hands them out in order, and reads one whole word as a
 * bounded number.
 */
#include "services/words.h"

#include <charconv>

Words splitWords(std::string_view line) {
  Words words{{}, 0};
  size_t i = 0;
  while (i < line.size()) {
    // Leading, trailing and repeated blanks yield no empty words.
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    words.items.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string_view nextWord(Words& words) {
  if (words.next >= words.items.size()) return {};
  return words.items[words.next++];
}

bool readNumberWord(std::string_view word, int min, int max, int& out) {
  const char* end = word.data() + word.size();
  int value = 0;
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  // ptr != end refuses text after the digits, such as "12x"; an overflowing number sets ec.
  if (ec != std::errc() || ptr != end || value < min || value > max) return false;
  out = value;
  return true;
}
