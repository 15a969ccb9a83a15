// The small argument reader the command-line tools share: the words after
// the tool's name, from which flags and numbers are taken as they are read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ToolArgs {
  std::vector<std::string> items;  // in the order given
};

// The arguments as given (a path may hold blanks).
ToolArgs toolArgs(int argc, const char* const* argv);
// Every argument split at blanks too, for tools that read a FEN given
// either as one quoted argument or as separate words.
ToolArgs toolWords(int argc, const char* const* argv);

// Removes every `flag`; true when there was one.
bool takeFlag(ToolArgs& args, std::string_view flag);
// Removes the last item when it is `word`; true when it was.
bool takeLastWord(ToolArgs& args, std::string_view word);
// The first item as a whole number in [min, max], removed. False when it
// is missing or not such a number (then nothing is removed).
bool takeNumber(ToolArgs& args, int min, int max, int& out);
// "--name VALUE" anywhere: the value, both removed. 1 = found, 0 = absent,
// -1 = the flag was last, without its value.
int takeValue(ToolArgs& args, std::string_view flag, std::string& value);
// The items as FEN text: each word followed by one blank; empty when none.
std::string fenText(const ToolArgs& args);

// The output folder, made when missing; false (after a message on standard
// error) when it cannot be made or written.
bool folderReady(const std::string& dir);

// The game from FEN text, or the start position when it is empty; false
// (after a message on standard error) when the FEN is refused. The search
// board is loaded from it.
bool setupToolPosition(const std::string& fen);
