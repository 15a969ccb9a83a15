// The engine's settings: one record of plain fields, the table that declares
// every UCI option once, the answer to "uci" and the "setoption" command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/words.h"

// ---------------------------------------------------------------- constants

// Longest name and value a "setoption" line may carry; longer ones are
// refused whole rather than cut, so a cut path never names the wrong folder.
constexpr size_t OptionNameMax = 255;
constexpr size_t OptionValueMax = 799;
constexpr size_t TablebasePathSize = 750;  // with its terminating zero
constexpr size_t BitbasePathSize = 256;

// The name the engine gives on "id name" and --version.
inline constexpr char EngineName[] = "Quenwald 10 UCI";

// OwnBook stores 3 for "true".
constexpr int32_t OwnBookOn = 3;

// ------------------------------------------------------------------ records

// Every field is read by the subsystem named in its option's description;
// options whose subsystem does not exist yet are only stored.
struct EngineOptions {
  char tablebasePath[TablebasePathSize];  // NalimovPath; empty = none
  int32_t tablebaseCacheMB;
  int32_t ownBook;  // OwnBookOn or 0
  int32_t ponder;
  int32_t multiPV;
  int32_t chess960;
  int32_t analyseMode;
  int32_t showCurrLine;
  int32_t showRefutations;
  int32_t limitStrength;
  int32_t elo;
  char bitbasePath[BitbasePathSize];  // UCI_QuenwaldbasesPath
  // Use Quenwaldbases
  int32_t useBitbases;
  int32_t bitbaseBias;
  int32_t bitbasesLikeTablebases;
  int32_t bitbasesAlways;
  // Use Tablebases
  int32_t useTablebases;
  int32_t tablebaseProbeOffset;
  int32_t tablebaseRateLimit;
  // Keep Hash Tables
  int32_t keepHash;
  int32_t keepEvalCache;
  int32_t positionLearning;
  int32_t preferOpenPositions;
  int32_t test1;
  int32_t test2;
  int32_t test3;
  // Percentages of the evaluation's built-in weights.
  int32_t queenPct;
  int32_t queenEndgamePct;
  int32_t rookPct;
  int32_t rookEndgamePct;
  int32_t bishopPct;
  int32_t bishopEndgamePct;
  int32_t knightPct;
  int32_t knightEndgamePct;
  int32_t pawnPct;
  int32_t pawnEndgamePct;
  int32_t kingSafetyPct;
  int32_t centerControlPct;
  int32_t pawnStructurePct;
  int32_t pawnStructureEndgamePct;
  int32_t passedPawnsPct;
  int32_t passedPawnsEndgamePct;
  int32_t bishopPairPct;
  int32_t bishopPairEndgamePct;
  int32_t timeUsagePct;
  int32_t knowledgeOrSpeed;
  int32_t drawScore;
  int32_t selectivity;
  int32_t forwardPruning;
  // Style
  int32_t styleFlagA;
  int32_t styleFlagB;
  int32_t styleFlagC;
  // Combinations
  int32_t combinationsFlagA;
  int32_t combinationsFlagB;
};

enum OptionType : uint8_t { OptionSpin, OptionCheck, OptionCombo, OptionButton, OptionString };

// OptionDef::flags
constexpr uint8_t OptionHidden = 1;     // never listed by "uci"
constexpr uint8_t OptionClamped = 2;    // spin: out-of-range values are clamped, not ignored
constexpr uint8_t OptionGenerated = 4;  // one of the generated lines; a spin there shows its current value

constexpr int ComboFieldsMax = 4;
constexpr int ComboChoicesMax = 5;

// One value of a combo option and what it stores in the option's fields.
struct ComboChoice {
  const char* text;
  int32_t values[ComboFieldsMax];
};

// One UCI option. Which members count depends on the type:
//   spin   fields[0] (none for Hash), min, max, defaultValue
//   check  fields[0..1], defaultValue 0 or 1, trueValue
//   combo  fields[0..], choices, defaultValue = index of the default choice
//   string textDefault, or shownText when the line shows a live value
// onSet runs after a value was accepted and stored; for an option without
// a field it is the whole effect and gets the value text.
struct OptionDef {
  const char* name = nullptr;
  OptionType type = OptionSpin;
  uint8_t flags = 0;
  int32_t min = 0, max = 0, defaultValue = 0;
  int32_t EngineOptions::* fields[ComboFieldsMax] = {};
  int32_t trueValue = 0;
  ComboChoice choices[ComboChoicesMax] = {};
  const char* textDefault = nullptr;
  std::string (*shownText)() = nullptr;
  void (*onSet)(std::string_view value) = nullptr;
};

// ------------------------------------------------------------------ globals

extern EngineOptions engineOptions;  // options.cpp
extern const OptionDef OptionTable[];  // options.cpp; in the order "uci" lists them
extern const size_t OptionCount;       // options.cpp
// Set when NalimovPath or NalimovCache changed; the next "isready" acts on it.
extern int32_t tablebasesDirty;  // options.cpp
// Set once the bitbases were loaded; a new UCI_QuenwaldbasesPath loads them.
extern int32_t bitbasesLoaded;  // options.cpp
// Set once the first "isready" has named the book file in use.
extern int32_t bookReported;  // options.cpp

// --------------------------------------------------------------- operations

// The record with every option at its built-in default.
EngineOptions defaultOptions();
// Identification lines, option lines and "uciok".
void printOptions();
// The 32 generated option lines, spin values as they are now.
std::vector<std::string> buildOptionLines();
// Handles the words that follow "setoption" (only called between searches).
void setOption(Words& words);
// A decimal integer from the start of text: optional sign and digits,
// anything else gives 0; saturates at the int32 range instead of wrapping.
int32_t readOptionNumber(std::string_view text);
