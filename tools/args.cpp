/*
 * Turns tool command-line arguments into a list of words and takes recognised pieces out of it.
 * toolArgs keeps each argv entry whole, and toolWords splits each entry with splitWords. The take
 * helpers remove flags, a last word, a leading number, or a flag with its value. fenText joins
 * whatever is left into the text that setupToolPosition loads into the game and the search board.
 * folderReady checks an output folder before use.
 */
#include "tools/args.h"

#include <algorithm>
#include <cstdio>

#include "board/game.h"
#include "board/position.h"
#include "board/setup.h"
#include "platform/files.h"
#include "services/words.h"

ToolArgs toolArgs(int argc, const char* const* argv) {
  ToolArgs args;
  for (int i = 0; i < argc; ++i) args.items.emplace_back(argv[i]);
  return args;
}

ToolArgs toolWords(int argc, const char* const* argv) {
  ToolArgs args;
  for (int i = 0; i < argc; ++i) {
    Words split = splitWords(argv[i]);
    for (std::string_view w = nextWord(split); !w.empty(); w = nextWord(split))
      args.items.emplace_back(w);
  }
  return args;
}

bool takeFlag(ToolArgs& args, std::string_view flag) {
  // std::remove moves every copy of the flag to the end, so a flag given twice is taken out whole
  // and reports true once.
  const auto end = std::remove(args.items.begin(), args.items.end(), flag);
  const bool found = end != args.items.end();
  args.items.erase(end, args.items.end());
  return found;
}

bool takeLastWord(ToolArgs& args, std::string_view word) {
  if (args.items.empty() || args.items.back() != word) return false;
  args.items.pop_back();
  return true;
}

bool takeNumber(ToolArgs& args, int min, int max, int& out) {
  if (args.items.empty() || !readNumberWord(args.items.front(), min, max, out)) return false;
  args.items.erase(args.items.begin());
  return true;
}

// Only the first copy of the flag is looked at. It returns 0 when the flag is absent, -1 when it
// is the last word with no value (the flag is still removed), and 1 when the flag and the word
// after it are taken.
int takeValue(ToolArgs& args, std::string_view flag, std::string& value) {
  const auto at = std::find(args.items.begin(), args.items.end(), flag);
  if (at == args.items.end()) return 0;
  if (at + 1 == args.items.end()) {
    args.items.erase(at);
    return -1;
  }
  value = *(at + 1);
  args.items.erase(at, at + 2);
  return 1;
}

std::string fenText(const ToolArgs& args) {
  std::string text;
  // Each word gets a trailing blank; an empty list gives the empty text, which setupToolPosition
  // reads as the start position.
  for (const std::string& w : args.items) text += w + ' ';
  return text;
}

bool setupToolPosition(const std::string& fen) {
  if (fen.empty()) {
    setStartPosition();
    newGame();
  } else if (!setGameFromFen(fen)) {
    std::fprintf(stderr, "quenwald: refused FEN: %s\n", fen.c_str());
    return false;
  }
  loadSearchBoard(position);
  return true;
}

bool folderReady(const std::string& dir) {
  if (makeFolder(dir) && isWritableDirectory(dir)) return true;
  std::fprintf(stderr, "quenwald: %s is not a folder that can be written\n", dir.c_str());
  return false;
}
