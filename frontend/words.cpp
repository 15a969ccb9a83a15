/*
 * Splits a line at blanks, skipping runs of them, into views that refer to the line itself;
 * nextWord hands them out in order, then empty views.
 */
#include "frontend/words.h"

Words splitWords(std::string_view line) {
  Words words{{}, 0};
  size_t i = 0;
  while (i < line.size()) {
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
