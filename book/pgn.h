// A streaming PGN reader: one game at a time from a file or a stream, with
// a bounded amount of memory per game whatever the input holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- constants

// Move tokens kept per game; a longer game is marked broken.
constexpr size_t PgnMovesMax = 2000;
constexpr size_t PgnTagsMax = 64;
constexpr size_t PgnTagNameMax = 64;
constexpr size_t PgnTagValueMax = 1024;
// No move is this long; a longer word is garbage.
constexpr size_t PgnTokenMax = 32;
constexpr size_t PgnBufferBytes = 1 << 16;

// ------------------------------------------------------------------ records

struct PgnTag {
  std::string name;
  std::string value;  // escapes resolved
};

struct PgnGame {
  std::vector<PgnTag> tags;
  // The main line's moves as written ("Nf3", "exd5+", "O-O!?"), without
  // move numbers, NAGs, comments or variations.
  std::vector<std::string> moves;
  // "1-0", "0-1", "1/2-1/2" or "*". Without a result at the end of the
  // moves, the Result tag's when it is one of these, else "*".
  std::string result;
  // Why the game cannot be trusted ("broken tag", "too many moves",
  // "unterminated comment", "unclosed variation"); empty when it can.
  std::string broken;
  uint64_t offset = 0;  // bytes of the input consumed once the game was read
};

// Reads from `file` or, when that is null, from `stream`.
struct PgnReader {
  std::FILE* file = nullptr;
  std::istream* stream = nullptr;
  std::vector<char> buffer;
  size_t pos = 0, len = 0;
  uint64_t offset = 0;
  bool lineStart = true;  // the next byte begins a line
  bool started = false;
  // A tag that opened the next game while the previous one was read.
  bool hasPending = false;
  PgnTag pending;
};

// ---------------------------------------------------------------- functions

PgnReader makePgnReader(std::FILE* file);
PgnReader makePgnReader(std::istream& stream);

// The next game into `game`; false when the input holds no more. A game
// ends at its result, at the next game's tags, or at the end of the input.
bool readPgnGame(PgnReader& reader, PgnGame& game);

// The value of the first tag named `name`, or null.
const std::string* findPgnTag(const PgnGame& game, std::string_view name);
