/*
 * Reads the user's position-value command and turns it into a pinned table entry. The first word
 * chooses clearing all user values, clearing one position, or a score; the rest is parsed as a FEN
 * against the global game, which is restored afterwards, giving the position's two keys and side
 * to move. The slot comes from the first key, the entry's lock from the second, and the score is
 * stored from the side to move's view.
 */
#include "book/positionvalue.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "board/game.h"
#include "board/zobrist.h"
#include "book/pinned.h"
#include "hash/hashtable.h"

namespace {

constexpr int32_t IgnoredScore = 30002;

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Strips leading spaces, returns the word and leaves `text` at the next word; only ' ' separates
// words.
std::string_view firstWord(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const size_t end = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return word;
}

// The keys and side of a FEN, read without keeping it as the game.
bool readFen(std::string_view fen, uint32_t key[2], int& side) {
  GameRecord savedGame = game;
  CastlingGeometry savedCastling = castling;
  std::string text(fen);
  text += ' ';
  const bool ok = parseFen(text.c_str()) != 0;
  if (ok) {
    computeKeys(game.board, key);
    side = game.setupSide;
  }
  // The saved game and castling geometry are put back whether or not the FEN parsed.
  game = std::move(savedGame);
  castling = savedCastling;
  return ok;
}

}  // namespace

PositionValueResult setPositionValue(std::string_view text) {
  const std::string_view word = firstWord(text);
  if (sameWord(word, "clearall")) {
    unpinUserEntries();
    return ValueCleared;
  }
  const bool clear = sameWord(word, "clear");
  int32_t score = 0;
  if (!clear) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), score);
    // The whole word must be a decimal integer: "12x" or a value out of int32 range is refused.
    if (ec != std::errc() || end != word.data() + word.size()) return ValueNotAScore;
    if (score == IgnoredScore) return ValueIgnored;
  }
  if (text.empty()) return ValueNoFen;
  uint32_t key[2];
  int side = White;
  if (!readFen(text, key, side)) return ValueRefusedFen;
  // Checked after the FEN, so a bad FEN is reported even when there is no table.
  if (!tableExists()) return ValueIgnored;
  const uint32_t index = slotOfKey(key[0]);
  if (clear) {
    unpinSlot(side, index);
    return ValueCleared;
  }
  // Turned to the side to move's view and clamped: "-500" with Black to move stores 500, and 40000
  // stores 30000.
  const int32_t own = std::clamp(side == Black ? -score : score, -30000, 30000);
  // Lock from the second key, no move, depth UserDepth so pinEntry keeps search results from
  // replacing it.
  const TableEntry image = makeEntry(key[1], 0, 0, own, UserDepth, 0);
  return pinEntry(side, index, image) == Pinned ? ValueSet : ValueCannotOverwrite;
}
