// The value a user sets for a position ("UCI_SetPositionValue"): a score
// from White's view and a FEN, "clear" and a FEN, or "clearall".
#pragma once

#include <cstdint>
#include <string_view>

enum PositionValueResult : uint8_t {
  ValueSet,
  ValueCleared,
  ValueIgnored,         // the score 30002, or no table to pin into
  ValueNoFen,           // a score or "clear" without a FEN
  ValueRefusedFen,      // a FEN the engine does not accept
  ValueNotAScore,       // the first word is neither a number nor a keyword
  ValueCannotOverwrite  // cannot happen for user values; kept for the caller's message
};

// Pins (or unpins) the position's value. The game position is left as it
// was: the FEN is read and the previous game put back.
PositionValueResult setPositionValue(std::string_view text);
