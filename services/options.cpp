/*
 * Defines the engine's UCI options in one table and drives everything from it: the defaults, the
 * option lines that "uci" prints and the handling of setoption. Each entry gives a type, a range
 * or choices, the EngineOptions members it writes through member pointers, and an optional onSet
 * hook. setOption gathers the name and value words, finds the entry by name in any case and
 * dispatches on its type. Spin, check and combo values are stored first and the hook is called
 * after, while string and button options act through their hook alone. Generated entries are
 * listed after the fixed ones, and a generated spin shows its current value.
 */
#include "services/options.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "board/game.h"
#include "book/learning.h"
#include "book/pinned.h"
#include "book/positionvalue.h"
#include "hash/hashtable.h"
#include "services/bitbases.h"
#include "services/output.h"

namespace {

constexpr char Author[] = "the Quenwald developers";
constexpr char WebAddress[] = "https://quenwald.example.org";
// Shown for an empty string option, and accepted in any case by path options as no path at all.
constexpr char EmptyText[] = "<empty>";

// The lengths must match first, so a prefix such as "tru" never matches "true".
bool equalNoCase(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Copies text into a zero-terminated field; refuses text that does not fit.
template <size_t N>
bool copyText(char (&field)[N], std::string_view text) {
  // One byte is kept for the terminator, so a field of 4 takes at most 3 characters; refused text
  // leaves the field as it was.
  if (text.size() >= N) return false;
  // Empty text skips the copy, so the view's data pointer, which may be null, never reaches
  // memcpy.
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

// Shown as the about line's default, because optionLine prefers shownText over the null
// textDefault.
std::string aboutText() {
  return std::string(EngineName) + " by " + Author + ", " + WebAddress;
}

// The path in force, so the listing shows a path set earlier rather than the built-in one.
std::string bitbasePathText() { return engineOptions.bitbasePath; }

void setHash(std::string_view value) {
  // The text is read without the table's 4 to 4096 range check, since this entry has no field and
  // applySpin hands it straight on.
  HashResult r = setHashSize(readOptionNumber(value));
  // Pinned slots are numbers in the old table.
  if (!r.ignored) unpinAll();
  if (r.tableFallback)
    infoString("not enough memory for the hash table, using " + std::to_string(r.tableKB) +
               " KB");
  if (r.tableMissing) infoString("not enough memory for the hash table, searching without one");
  if (r.cacheFallback)
    infoString("not enough memory for the evaluation cache, using " +
               std::to_string(r.cacheKB) + " KB");
  if (r.cacheMissing)
    infoString("not enough memory for the evaluation cache, evaluating without one");
}

// A path option; "<empty>" stands for none.
template <size_t N>
bool copyPath(char (&field)[N], std::string_view value) {
  // So "<EMPTY>" or "<empty>" clears the path to an empty string.
  if (equalNoCase(value, EmptyText)) value = {};
  return copyText(field, value);
}

void setNalimovPath(std::string_view value) {
  // A path too long for the field keeps the old path and leaves the flag alone.
  if (copyPath(engineOptions.tablebasePath, value)) tablebasesDirty = 1;
}

// applySpin has already stored the cache size before this hook runs; the hook only sets
// tablebasesDirty.
void markTablebasesDirty(std::string_view) { tablebasesDirty = 1; }

void setBitbasePath(std::string_view value) {
  if (!copyPath(engineOptions.bitbasePath, value)) return;
  // Loads at once, unlike the tablebase path, and records in bitbasesLoaded that a set has been
  // loaded.
  loadBitbases(engineOptions.bitbasePath);
  bitbasesLoaded = 1;
}

// The board keeps its own switch for the move rules.
void syncChess960(std::string_view) { chess960 = engineOptions.chess960; }

void setValue(std::string_view text) {
  // Results other than these four are accepted without a message.
  switch (setPositionValue(text)) {
    case ValueNoFen: infoString("UCI_SetPositionValue needs a FEN after the score or clear"); break;
    case ValueRefusedFen: infoString("UCI_SetPositionValue: refused FEN"); break;
    case ValueNotAScore:
      infoString("UCI_SetPositionValue needs a score, clear or clearall first");
      break;
    case ValueCannotOverwrite: infoString("cannot overwrite!"); break;
    default: break;
  }
}

void clearHash(std::string_view) { clearHashTables(); }

void clearLearning(std::string_view) {
  // Pins are dropped before the file is removed; the result of std::remove is not checked.
  unpinAll();
  // A missing file is no error.
  std::remove(LearningFileName);
}

// Lets a setoption on the about line succeed with no effect.
void ignoreValue(std::string_view) {}

using E = EngineOptions;

// Spin lines with a range of 25 to 400 percent and the current value.
constexpr OptionDef percentOption(const char* name, int32_t E::* field) {
  // Generated, so the listing shows the current percent; each starts at 100 and accepts 25 to 400.
  return {.name = name, .type = OptionSpin, .flags = OptionGenerated, .min = 25, .max = 400,
          .defaultValue = 100, .fields = {field}};
}

constexpr OptionDef checkOption(const char* name, int32_t E::* field, int32_t defaultValue,
                                uint8_t flags = 0) {
  // Without flags the line is a fixed one; trueValue 1 is what "true" stores.
  return {.name = name, .type = OptionCheck, .flags = flags, .defaultValue = defaultValue,
          .fields = {field}, .trueValue = 1};
}

constexpr OptionDef stringOption(const char* name, const char* textDefault,
                                 std::string (*shownText)(), void (*onSet)(std::string_view)) {
  // No fields, so a value reaches this option only through onSet.
  return {.name = name, .type = OptionString, .textDefault = textDefault, .shownText = shownText,
          .onSet = onSet};
}

constexpr OptionDef buttonOption(const char* name, void (*onSet)(std::string_view)) {
  // A generated button; setOption calls its hook with an empty value.
  return {.name = name, .type = OptionButton, .flags = OptionGenerated, .onSet = onSet};
}

}  // namespace

// In the order "uci" lists them; the hidden ones last.
const OptionDef OptionTable[] = {
    {.name = "Hash", .type = OptionSpin, .min = 4, .max = 4096, .defaultValue = 4,
     .onSet = setHash},
    stringOption("NalimovPath", "", nullptr, setNalimovPath),
    {.name = "NalimovCache", .type = OptionSpin, .min = 1, .max = 256, .defaultValue = 1,
     .fields = {&E::tablebaseCacheMB}, .onSet = markTablebasesDirty},
    {.name = "OwnBook", .type = OptionCheck, .defaultValue = 1, .fields = {&E::ownBook},
     .trueValue = OwnBookOn},
    checkOption("Ponder", &E::ponder, 1),
    {.name = "MultiPV", .type = OptionSpin, .min = 1, .max = 20, .defaultValue = 1,
     .fields = {&E::multiPV}},
    stringOption("UCI_EngineAbout", nullptr, aboutText, ignoreValue),
    {.name = "UCI_Chess960", .type = OptionCheck, .defaultValue = 0, .fields = {&E::chess960},
     .trueValue = 1, .onSet = syncChess960},
    checkOption("UCI_AnalyseMode", &E::analyseMode, 0),
    checkOption("UCI_ShowCurrLine", &E::showCurrLine, 0),
    checkOption("UCI_ShowRefutations", &E::showRefutations, 0),
    checkOption("UCI_LimitStrength", &E::limitStrength, 0),
    {.name = "UCI_Elo", .type = OptionSpin, .flags = OptionClamped, .min = 1000, .max = 2400,
     .defaultValue = 1400, .fields = {&E::elo}},
    stringOption("UCI_SetPositionValue", "", nullptr, setValue),
    stringOption("UCI_QuenwaldbasesPath", "quenwaldbases\\bases.ini", bitbasePathText,
                 setBitbasePath),
    // The generated lines.
    {.name = "Keep Hash Tables", .type = OptionCheck, .flags = OptionGenerated,
     .defaultValue = 1, .fields = {&E::keepHash, &E::keepEvalCache}, .trueValue = 1},
    checkOption("Position Learning", &E::positionLearning, 1, OptionGenerated),
    checkOption("Prefer Open Positions", &E::preferOpenPositions, 0, OptionGenerated),
    {.name = "Use Quenwaldbases", .type = OptionCombo, .flags = OptionGenerated,
     .defaultValue = 3,
     .fields = {&E::useBitbases, &E::bitbaseBias, &E::bitbasesLikeTablebases,
                &E::bitbasesAlways},
     .choices = {{"Never", {0, 0, 0, 0}},
                 {"LikeTB", {1, 0, 1, 0}},
                 {"Normal", {1, -99, 0, 0}},
                 {"Always", {1, -99, 0, 1}}}},
    {.name = "Use Tablebases", .type = OptionCombo, .flags = OptionGenerated, .defaultValue = 2,
     .fields = {&E::useTablebases, &E::tablebaseProbeOffset, &E::tablebaseRateLimit},
     .choices = {{"Never", {0, 0, 30}},
                 {"Late", {1, 5, 20}},
                 {"Normal", {1, 0, 30}},
                 {"Early", {1, -5, 40}}}},
    percentOption("Queen", &E::queenPct),
    percentOption("Queen (Endgame)", &E::queenEndgamePct),
    percentOption("Rook", &E::rookPct),
    percentOption("Rook (Endgame)", &E::rookEndgamePct),
    percentOption("Bishop", &E::bishopPct),
    percentOption("Bishop (Endgame)", &E::bishopEndgamePct),
    percentOption("Knight", &E::knightPct),
    percentOption("Knight (Endgame)", &E::knightEndgamePct),
    percentOption("Pawn", &E::pawnPct),
    percentOption("Pawn (Endgame)", &E::pawnEndgamePct),
    {.name = "Style", .type = OptionCombo, .flags = OptionGenerated, .defaultValue = 0,
     .fields = {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     .choices = {{"Intelligent", {1, 1, 1}},
                 {"Aggressive", {0, 1, 1}},
                 {"Active", {0, 0, 1}},
                 {"Normal", {0, 1, 0}},
                 {"Solid", {0, 0, 0}}}},
    {.name = "Combinations", .type = OptionCombo, .flags = OptionGenerated, .defaultValue = 0,
     .fields = {&E::combinationsFlagA, &E::combinationsFlagB},
     .choices = {{"All", {1, 1}}, {"Most", {0, 1}}, {"Some", {1, 0}}, {"None", {0, 0}}}},
    {.name = "Forward Pruning", .type = OptionSpin, .flags = OptionGenerated, .min = 0, .max = 5,
     .defaultValue = 2, .fields = {&E::forwardPruning}},
    {.name = "Selectivity", .type = OptionSpin, .flags = OptionGenerated, .min = -3, .max = 99,
     .defaultValue = -1, .fields = {&E::selectivity}},
    {.name = "Draw Score", .type = OptionSpin, .flags = OptionGenerated, .min = -300,
     .max = 300, .defaultValue = 0, .fields = {&E::drawScore}},
    buttonOption("Clear Hash", clearHash),
    buttonOption("Clear PosLearning", clearLearning),
    percentOption("King Safety", &E::kingSafetyPct),
    percentOption("Center Control", &E::centerControlPct),
    percentOption("Pawn Structure", &E::pawnStructurePct),
    percentOption("Pawn Structure (Endgame)", &E::pawnStructureEndgamePct),
    percentOption("Passed Pawns", &E::passedPawnsPct),
    percentOption("Passed Pawns (Endgame)", &E::passedPawnsEndgamePct),
    percentOption("Bishop Pair", &E::bishopPairPct),
    percentOption("Bishop Pair (Endgame)", &E::bishopPairEndgamePct),
    percentOption("Time Usage", &E::timeUsagePct),
    {.name = "Knowledge or Speed", .type = OptionSpin, .flags = OptionGenerated, .min = -500,
     .max = 500, .defaultValue = 0, .fields = {&E::knowledgeOrSpeed}},
    // Only part of the settings signatures; never listed.
    checkOption("test1", &E::test1, 0, OptionHidden),
    checkOption("test2", &E::test2, 0, OptionHidden),
    checkOption("test3", &E::test3, 0, OptionHidden),
};
// The element count of the table, fixed at compile time.
const size_t OptionCount = sizeof(OptionTable) / sizeof(OptionTable[0]);

// Built from the table, which is defined earlier in this file and so is initialized before this
// call.
EngineOptions engineOptions = defaultOptions();
// Set when the tablebase path or the tablebase cache size changes.
int32_t tablebasesDirty = 0;
int32_t bitbasesLoaded = 0;
int32_t bookReported = 0;

namespace {

int choiceCount(const OptionDef& o) {
  int n = 0;
  while (n < ComboChoicesMax && o.choices[n].text) ++n;
  return n;
}

void storeChoice(EngineOptions& options, const OptionDef& o, const ComboChoice& choice) {
  // Values go to the fields in order, stopping at the first null field: "Late" of the tablebase
  // combo stores 1, 5 and 20.
  for (int i = 0; i < ComboFieldsMax && o.fields[i]; ++i) options.*o.fields[i] = choice.values[i];
}

void storeCheck(EngineOptions& options, const OptionDef& o, bool on) {
  // Each listed field gets the same value: Keep Hash Tables sets both hash switches, and OwnBook
  // stores OwnBookOn instead of 1.
  for (int i = 0; i < ComboFieldsMax && o.fields[i]; ++i)
    options.*o.fields[i] = on ? o.trueValue : 0;
}

std::string optionLine(const OptionDef& o) {
  std::string line = "option name ";
  line += o.name;
  switch (o.type) {
    case OptionSpin: {
      // The fixed lines show the built-in default, the generated ones the value now.
      int32_t shown = (o.flags & OptionGenerated) ? engineOptions.*o.fields[0] : o.defaultValue;
      // Example: after setoption Time Usage 150, buildOptionLines lists default 150.
      line += " type spin min " + std::to_string(o.min) + " max " + std::to_string(o.max) +
              " default " + std::to_string(shown);
      break;
    }
    case OptionCheck:
      // Check lines show the built-in default, never the current switch.
      line += o.defaultValue ? " type check default true" : " type check default false";
      break;
    case OptionCombo:
      line += " type combo default ";
      // defaultValue indexes the choices, so Style's 0 lists Intelligent as the default.
      line += o.choices[o.defaultValue].text;
      for (int i = 0; i < choiceCount(o); ++i) {
        line += " var ";
        line += o.choices[i].text;
      }
      break;
    case OptionButton:
      line += " type button";
      break;
    case OptionString: {
      std::string text = o.shownText ? o.shownText() : std::string(o.textDefault);
      // NalimovPath's empty default is listed as "default <empty>".
      line += " type string default " + (text.empty() ? std::string(EmptyText) : text);
      break;
    }
  }
  return line;
}

const OptionDef* findOption(std::string_view name) {
  // A linear search over every entry, hidden ones included, ignoring case and returning the first
  // match.
  for (const OptionDef& o : OptionTable)
    if (equalNoCase(name, o.name)) return &o;
  return nullptr;
}

void applySpin(const OptionDef& o, std::string_view value) {
  int32_t v = readOptionNumber(value);
  if (!o.fields[0]) {
    o.onSet(value);  // Hash keeps its own rules
    return;
  }
  // Clamped entries take any number: UCI_Elo 900 becomes 1000 and 2600 becomes 2400.
  if (o.flags & OptionClamped)
    v = v < o.min ? o.min : v > o.max ? o.max : v;
  else if (v < o.min || v > o.max)
    return;
  engineOptions.*o.fields[0] = v;
  // The hook gets the raw text, not the clamped number.
  if (o.onSet) o.onSet(value);
}

void applyCheck(const OptionDef& o, std::string_view value) {
  // Anything but "true" or "false", in any case, changes nothing and calls no hook.
  if (!equalNoCase(value, "true") && !equalNoCase(value, "false")) return;
  storeCheck(engineOptions, o, equalNoCase(value, "true"));
  if (o.onSet) o.onSet(value);
}

void applyCombo(const OptionDef& o, std::string_view value) {
  // Combo values match exactly, case included.
  for (int i = 0; i < choiceCount(o); ++i) {
    // A value that matches no choice leaves every field and the hook untouched.
    if (value == o.choices[i].text) {
      storeChoice(engineOptions, o, o.choices[i]);
      if (o.onSet) o.onSet(value);
      return;
    }
  }
}

// A name or value as setoption collects it; one that grows past its limit
// is marked and refused, never cut.
struct OptionText {
  // The collected words, joined by single spaces.
  std::string text;
  // The longest text accepted.
  size_t max;
  // Turns false once a word would push past max, and stays false.
  bool fits;
};

void startText(OptionText& t, std::string_view word) {
  // A later "name" or "value" restarts the text, so the last one wins; a word over max is kept cut
  // but flagged.
  t.text.assign(word.substr(0, t.max));
  t.fits = word.size() <= t.max;
}

void appendWord(OptionText& t, std::string_view word) {
  // The 1 counts the joining space: with max 10, the text "abc" takes a 6-letter word but not a
  // 7-letter one.
  if (t.text.size() + 1 + word.size() > t.max) {
    t.fits = false;
    return;
  }
  t.text += ' ';
  t.text += word;
}

}  // namespace

EngineOptions defaultOptions() {
  // Value-initialized, so any member no entry writes starts at zero.
  EngineOptions options{};
  for (const OptionDef& o : OptionTable) {
    // Spins without a field (Hash) and string entries set nothing here.
    if (o.type == OptionSpin && o.fields[0]) options.*o.fields[0] = o.defaultValue;
    if (o.type == OptionCheck) storeCheck(options, o, o.defaultValue != 0);
    if (o.type == OptionCombo) storeChoice(options, o, o.choices[o.defaultValue]);
  }
  // String options have no field, so the bitbase path gets its default here, the same text the
  // table lists.
  copyText(options.bitbasePath, "quenwaldbases\\bases.ini");
  return options;
}

std::vector<std::string> buildOptionLines() {
  std::vector<std::string> lines;
  for (const OptionDef& o : OptionTable)
    if (o.flags & OptionGenerated) lines.push_back(optionLine(o));
  return lines;
}

void printOptions() {
  sendLine(std::string("id name ") + EngineName);
  sendLine(std::string("id author ") + Author);
  for (const OptionDef& o : OptionTable)
    if (!(o.flags & (OptionGenerated | OptionHidden))) sendLine(optionLine(o));
  for (const std::string& line : buildOptionLines()) sendLine(line);
  sendLine("uciok");
}

int32_t readOptionNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  // An optional sign, then the leading digits up to the first other character; no digits read as
  // 0, so "12abc" gives 12 and "+" gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  constexpr int64_t Limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < Limit) v = v * 10 + (text[i] - '0');
  if (negative) v = -v;
  // "-2147483648" reaches the minimum exactly; "99999999999" becomes 2147483647.
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

void setOption(Words& words) {
  OptionText name{{}, OptionNameMax, true}, value{{}, OptionValueMax, true};
  OptionText* text = &name;
  for (std::string_view w = nextWord(words); !w.empty(); w = nextWord(words)) {
    // "name" and "value" make the next word, whatever it is, the whole text.
    if (equalNoCase(w, "name") || equalNoCase(w, "value")) {
      text = equalNoCase(w, "name") ? &name : &value;
      startText(*text, nextWord(words));
      continue;
    }
    appendWord(*text, w);
  }
  // A name or value that is too long, or a missing name, drops the whole command silently.
  if (!name.fits || !value.fits || name.text.empty()) return;

  const OptionDef* o = findOption(name.text);
  if (!o) return;
  // Without a value only a button acts; every other type keeps its setting.
  if (value.text.empty()) {
    if (o->type == OptionButton) o->onSet(value.text);
    return;
  }
  switch (o->type) {
    case OptionSpin: applySpin(*o, value.text); break;
    case OptionCheck: applyCheck(*o, value.text); break;
    case OptionCombo: applyCombo(*o, value.text); break;
    // The hook alone decides what a string value does; nothing is stored here.
    case OptionString: o->onSet(value.text); break;
    case OptionButton: break;  // a button takes no value
  }
}
