// The answer to "uci" and the rules of "setoption".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/game.h"
#include "hash/hashtable.h"
#include "services/options.h"
#include "uci_answer.h"
#include "uci_fixture.h"

namespace {

using Options = UciTest;
using E = EngineOptions;

// Short aliases for the expected answer to "uci", one text per line without its line feed.
const char* const* const UciLines = UciAnswer;
constexpr size_t UciLineCount = UciAnswerLines;
// 0-based index into UciLines of the first line produced by buildOptionLines. With 32 generated
// lines they fill indices 17 to 48, which is why Time Usage and Knowledge or Speed sit at 47 and
// 48 in the changes table below.
constexpr size_t FirstGeneratedLine = 17;  // "Keep Hash Tables"

// Splits captured output at each line feed and drops the feeds. "a\nb\n" gives {"a", "b"} and ends
// with start 4, the size. "a\nb" gives only {"a"} and fails the expectation, because start stays 2
// against a size of 3. Empty output gives no lines and passes.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> result;
  size_t start = 0;
  // Each search resumes just past the previous feed, so consecutive feeds yield empty lines rather
  // than being merged.
  for (size_t feed = out.find('\n'); feed != std::string::npos; feed = out.find('\n', start)) {
    result.push_back(out.substr(start, feed - start));
    start = feed + 1;
  }
  EXPECT_EQ(start, out.size()) << "output ends without a line feed";
  return result;
}

TEST_F(Options, UciAnswerIsTheListLineByLine) {
  std::vector<std::string> got = lines(run("uci"));
  // Asserted rather than expected, so that the loop below never indexes past the end of got.
  ASSERT_EQ(got.size(), UciLineCount);
  for (size_t i = 0; i < UciLineCount; ++i) EXPECT_EQ(got[i], UciLines[i]) << "line " << i + 1;
  // The generated list is the 32 lines between the fixed ones and "uciok".
  std::vector<std::string> generated = buildOptionLines();
  // The generated lines are also compared on their own, so a change in buildOptionLines shows here
  // even when the full answer is updated to match.
  ASSERT_EQ(generated.size(), 32u);
  for (size_t i = 0; i < generated.size(); ++i)
    EXPECT_EQ(generated[i], UciLines[FirstGeneratedLine + i]);
}

// Generated spin lines follow the value; every other line keeps showing the
// built-in default, and the hidden options never appear.
TEST_F(Options, OnlyGeneratedSpinsAndTheBitbasePathShowTheValueNow) {
  struct Change {
    const char* setoption;
    size_t line;          // index into UciLines
    const char* shownAs;  // nullptr: the line stays as at start
  };
  const Change changes[] = {
      {"setoption name Queen value 150", 22,
       "option name Queen type spin min 25 max 400 default 150"},
      {"setoption name Pawn (Endgame) value 25", 31,
       "option name Pawn (Endgame) type spin min 25 max 400 default 25"},
      {"setoption name Forward Pruning value 0", 34,
       "option name Forward Pruning type spin min 0 max 5 default 0"},
      {"setoption name Selectivity value 99", 35,
       "option name Selectivity type spin min -3 max 99 default 99"},
      {"setoption name Draw Score value -300", 36,
       "option name Draw Score type spin min -300 max 300 default -300"},
      {"setoption name Time Usage value 400", 47,
       "option name Time Usage type spin min 25 max 400 default 400"},
      {"setoption name Knowledge or Speed value -17", 48,
       "option name Knowledge or Speed type spin min -500 max 500 default -17"},
      {"setoption name UCI_QuenwaldbasesPath value <empty>", 16,
       "option name UCI_QuenwaldbasesPath type string default <empty>"},
      {"setoption name UCI_QuenwaldbasesPath value d:\\bases x.ini", 16,
       "option name UCI_QuenwaldbasesPath type string default d:\\bases x.ini"},
      {"setoption name Hash value 64", 2, nullptr},
      {"setoption name NalimovPath value /tb", 3, nullptr},
      {"setoption name NalimovCache value 16", 4, nullptr},
      {"setoption name OwnBook value false", 5, nullptr},
      {"setoption name Ponder value false", 6, nullptr},
      {"setoption name MultiPV value 5", 7, nullptr},
      {"setoption name UCI_Chess960 value true", 9, nullptr},
      {"setoption name UCI_Elo value 2000", 14, nullptr},
      {"setoption name Keep Hash Tables value false", 17, nullptr},
      {"setoption name Use Tablebases value Early", 21, nullptr},
      {"setoption name Style value Solid", 32, nullptr},
      {"setoption name test1 value true", 0, nullptr},
  };
  for (const Change& c : changes) {
    // Every case starts from the defaults, so a value left by an earlier case cannot show up in a
    // later "uci" answer.
    engineOptions = defaultOptions();
    // A new bitbase path loads the set at once, here an empty one.
    const bool bitbases = std::string(c.setoption).find("Quenwaldbases") != std::string::npos;
    EXPECT_EQ(run(c.setoption),
              bitbases ? "info string quenwaldbases with 0 pieces found (0 MB)\n" : "")
        << c.setoption;
    std::vector<std::string> got = lines(run("uci"));
    ASSERT_EQ(got.size(), UciLineCount) << c.setoption;
    for (size_t i = 0; i < UciLineCount; ++i) {
      // For example, "Queen value 150" expects index 22 to read "... default 150", and every other
      // index to equal UciLines.
      const char* want = (c.shownAs && i == c.line) ? c.shownAs : UciLines[i];
      EXPECT_EQ(got[i], want) << c.setoption;
    }
  }
}

// One setoption line checked against a single int32 field of EngineOptions, reached through a
// pointer to member.
struct FieldCase {
  const char* line;
  int32_t E::* field;
  int32_t before;
  int32_t after;
};

// before is forced into the field first and differs from after wherever the line should be stored.
// For example, Ponder "False" moves 1 to 0, so a stored value cannot be mistaken for an untouched
// default.
const FieldCase FieldCases[] = {
    // Check options: "true"/"false" in any case, anything else ignored.
    {"setoption name Ponder value TRUE", &E::ponder, 0, 1},
    {"setoption name ponder value False", &E::ponder, 1, 0},
    {"setoption name Ponder value yes", &E::ponder, 0, 0},
    {"setoption name Ponder value 1", &E::ponder, 0, 0},
    {"setoption name OwnBook value true", &E::ownBook, 0, OwnBookOn},
    {"setoption name OwnBook value false", &E::ownBook, OwnBookOn, 0},
    {"setoption name UCI_AnalyseMode value true", &E::analyseMode, 0, 1},
    {"setoption name UCI_ShowCurrLine value true", &E::showCurrLine, 0, 1},
    {"setoption name UCI_ShowRefutations value true", &E::showRefutations, 0, 1},
    {"setoption name UCI_LimitStrength value true", &E::limitStrength, 0, 1},
    {"setoption name Position Learning value false", &E::positionLearning, 1, 0},
    {"setoption name PREFER OPEN POSITIONS value true", &E::preferOpenPositions, 0, 1},
    {"setoption name test3 value true", &E::test3, 0, 1},
    // UCI_Elo is clamped; the other spins ignore values outside their range.
    {"setoption name UCI_Elo value 3000", &E::elo, 1400, 2400},
    {"setoption name UCI_Elo value 500", &E::elo, 1400, 1000},
    {"setoption name UCI_Elo value x1700", &E::elo, 1400, 1000},  // reads 0
    {"setoption name UCI_Elo value 1700abc", &E::elo, 1400, 1700},
    {"setoption name UCI_Elo value 99999999999999999999", &E::elo, 1400, 2400},
    {"setoption name UCI_Elo value -99999999999999999999", &E::elo, 1400, 1000},
    {"setoption name MultiPV value 21", &E::multiPV, 1, 1},
    {"setoption name MultiPV value 0", &E::multiPV, 1, 1},
    {"setoption name multipv value +20", &E::multiPV, 1, 20},
    {"setoption name NalimovCache value 256", &E::tablebaseCacheMB, 1, 256},
    {"setoption name NalimovCache value 257", &E::tablebaseCacheMB, 1, 1},
    {"setoption name Queen value 150", &E::queenPct, 100, 150},
    {"setoption name Queen value 24", &E::queenPct, 100, 100},
    {"setoption name Queen value 401", &E::queenPct, 100, 100},
    // 2^32 + 150 must not wrap into range.
    {"setoption name Queen value 4294967446", &E::queenPct, 100, 100},
    {"setoption name Queen value 150 200", &E::queenPct, 100, 150},
    {"setoption name queen (endgame) value 25", &E::queenEndgamePct, 100, 25},
    {"setoption name Bishop Pair (Endgame) value 400", &E::bishopPairEndgamePct, 100, 400},
    {"setoption name Time Usage value 24", &E::timeUsagePct, 100, 100},
    {"setoption name Knowledge or Speed value -500", &E::knowledgeOrSpeed, 0, -500},
    {"setoption name Knowledge or Speed value 501", &E::knowledgeOrSpeed, 0, 0},
    {"setoption name Draw Score value 301", &E::drawScore, 0, 0},
    {"setoption name Selectivity value -4", &E::selectivity, -1, -1},
    {"setoption name Forward Pruning value 5", &E::forwardPruning, 2, 5},
    {"setoption name Forward Pruning value 6", &E::forwardPruning, 2, 2},
    // The words "name" and "value" in any order and case; runs of blanks.
    {"setoption value 150 name Queen", &E::queenPct, 100, 150},
    {"setoption NAME  Queen   (Endgame)  VALUE  30", &E::queenEndgamePct, 100, 30},
    {"setoption name Queen name Rook value 30", &E::rookPct, 100, 30},
    {"setoption name Queen value 30 value 40", &E::queenPct, 100, 40},
    // No value, an empty name or a name that is no option: nothing.
    {"setoption name Queen", &E::queenPct, 100, 100},
    {"setoption name Queen value", &E::queenPct, 100, 100},
    {"setoption value 150", &E::queenPct, 100, 100},
    {"setoption name Que en value 150", &E::queenPct, 100, 100},
    {"setoption name Queen value 150 name", &E::queenPct, 100, 100},
};

TEST_F(Options, SetoptionStoresOrIgnoresAsTheRulesSay) {
  for (const FieldCase& c : FieldCases) {
    engineOptions = defaultOptions();
    // Set after the defaults, so each case controls the starting value of its own field only.
    engineOptions.*c.field = c.before;
    // Storing, ignoring and refusing are all silent for these options.
    EXPECT_EQ(run(c.line), "") << c.line;
    EXPECT_EQ(engineOptions.*c.field, c.after) << c.line;
  }
}

// One option writes both keepHash and keepEvalCache. The second line uses lower-case words and
// "TRUE" to show that name and value are matched without regard to case.
TEST_F(Options, KeepHashTablesSetsBothFields) {
  run("setoption name Keep Hash Tables value false");
  EXPECT_EQ(engineOptions.keepHash, 0);
  EXPECT_EQ(engineOptions.keepEvalCache, 0);
  run("setoption name keep hash tables value TRUE");
  EXPECT_EQ(engineOptions.keepHash, 1);
  EXPECT_EQ(engineOptions.keepEvalCache, 1);
}

// The board rules read the global chess960, not only the stored option, so both must follow the
// setoption.
TEST_F(Options, Chess960ReachesTheBoardRules) {
  run("setoption name UCI_Chess960 value true");
  EXPECT_EQ(engineOptions.chess960, 1);
  EXPECT_EQ(chess960, 1);
  run("setoption name UCI_Chess960 value false");
  EXPECT_EQ(chess960, 0);
}

// Up to ComboFieldsMax fields per choice. Slots not written in the table are value-initialised to
// null member pointers, which end the check loop.
struct ComboCase {
  const char* line;
  int32_t E::* fields[ComboFieldsMax];
  int32_t values[ComboFieldsMax];  // expected after the line, from the defaults
};

// A choice must match its text exactly. The lower-case "aggressive" and "likeTB" lines and "Solid
// x" are not matched, and their expected values are what the line must leave in place.
const ComboCase ComboCases[] = {
    {"setoption name Use Quenwaldbases value Never",
     {&E::useBitbases, &E::bitbaseBias, &E::bitbasesLikeTablebases, &E::bitbasesAlways},
     {0, 0, 0, 0}},
    {"setoption name Use Quenwaldbases value LikeTB",
     {&E::useBitbases, &E::bitbaseBias, &E::bitbasesLikeTablebases, &E::bitbasesAlways},
     {1, 0, 1, 0}},
    {"setoption name use quenwaldbases value Normal",
     {&E::useBitbases, &E::bitbaseBias, &E::bitbasesLikeTablebases, &E::bitbasesAlways},
     {1, -99, 0, 0}},
    {"setoption name Use Quenwaldbases value likeTB",
     {&E::useBitbases, &E::bitbaseBias, &E::bitbasesLikeTablebases, &E::bitbasesAlways},
     {1, -99, 0, 1}},
    {"setoption name Use Tablebases value Never",
     {&E::useTablebases, &E::tablebaseProbeOffset, &E::tablebaseRateLimit},
     {0, 0, 30}},
    {"setoption name Use Tablebases value Late",
     {&E::useTablebases, &E::tablebaseProbeOffset, &E::tablebaseRateLimit},
     {1, 5, 20}},
    {"setoption name Use Tablebases value Early",
     {&E::useTablebases, &E::tablebaseProbeOffset, &E::tablebaseRateLimit},
     {1, -5, 40}},
    {"setoption name Style value Aggressive", {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     {0, 1, 1}},
    {"setoption name Style value aggressive", {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     {1, 1, 1}},
    {"setoption name style value Active", {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     {0, 0, 1}},
    {"setoption name Style value Normal", {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     {0, 1, 0}},
    {"setoption name Style value Solid", {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     {0, 0, 0}},
    {"setoption name Style value Solid x", {&E::styleFlagA, &E::styleFlagB, &E::styleFlagC},
     {1, 1, 1}},
    {"setoption name Combinations value Most", {&E::combinationsFlagA, &E::combinationsFlagB},
     {0, 1}},
    {"setoption name Combinations value Some", {&E::combinationsFlagA, &E::combinationsFlagB},
     {1, 0}},
    {"setoption name Combinations value None", {&E::combinationsFlagA, &E::combinationsFlagB},
     {0, 0}},
};

TEST_F(Options, ComboValuesMatchExactlyAndSetEveryField) {
  for (const ComboCase& c : ComboCases) {
    engineOptions = defaultOptions();
    run(c.line);
    // Stops at the first null slot, so a three-field Style case never reads an unused pointer.
    for (int i = 0; i < ComboFieldsMax && c.fields[i]; ++i)
      EXPECT_EQ(engineOptions.*c.fields[i], c.values[i]) << c.line << ", field " << i;
  }
  // And back to the default choices.
  run("setoption name Style value Intelligent");
  // "Intelligent" and "All" are the choices expected to bring back the default flags.
  run("setoption name Combinations value All");
  const EngineOptions defaults = defaultOptions();
  // Compares the five int32 words from styleFlagA onward with the same span of a fresh
  // defaultOptions().
  EXPECT_EQ(std::memcmp(&engineOptions.styleFlagA, &defaults.styleFlagA, 5 * sizeof(int32_t)), 0);
}

// Runs of blanks inside a path are stored as one blank, "<EMPTY>" in any case clears the path, and
// each accepted change raises tablebasesDirty.
TEST_F(Options, TablebasePathAndCacheMarkTheTablebasesDirty) {
  run("setoption name NalimovPath value C:\\tb   dir");
  EXPECT_STREQ(engineOptions.tablebasePath, "C:\\tb dir");
  EXPECT_EQ(tablebasesDirty, 1);
  // Cleared between steps so that each step's effect on the flag is seen alone.
  tablebasesDirty = 0;
  run("setoption name NalimovPath value <EMPTY>");
  EXPECT_STREQ(engineOptions.tablebasePath, "");
  EXPECT_EQ(tablebasesDirty, 1);
  tablebasesDirty = 0;
  // 300 is outside the range that accepts 256 and refuses 257, so it is ignored and the flag stays
  // down. 8 is taken and raises it.
  run("setoption name NalimovCache value 300");
  EXPECT_EQ(tablebasesDirty, 0);
  run("setoption name NalimovCache value 8");
  EXPECT_EQ(tablebasesDirty, 1);
}

TEST_F(Options, BitbasePathCanBeEmptiedAndMarksTheBitbasesLoaded) {
  // The fixture starts with bitbasesLoaded at 1. Clearing it shows that setting the path loads the
  // set.
  bitbasesLoaded = 0;
  run("setoption name UCI_QuenwaldbasesPath value <Empty>");
  EXPECT_STREQ(engineOptions.bitbasePath, "");
  EXPECT_EQ(bitbasesLoaded, 1);
  run("setoption name UCI_QuenwaldbasesPath value q\\bases.ini");
  EXPECT_STREQ(engineOptions.bitbasePath, "q\\bases.ini");
}

// A path to a folder that does not exist loads an empty set, so the report says 0 pieces. Only the
// first isready loads, because bitbasesLoaded stays 1 afterwards.
TEST_F(Options, FirstIsreadyLoadsTheBitbasesOnce) {
  std::strcpy(engineOptions.bitbasePath, "no such folder\\bases.ini");
  bitbasesLoaded = 0;
  EXPECT_EQ(run("isready"), "info string quenwaldbases with 0 pieces found (0 MB)\nreadyok\n");
  EXPECT_EQ(bitbasesLoaded, 1);
  EXPECT_EQ(run("isready"), "readyok\n");
}

// Texts one character longer than their room are refused whole; at the
// limit they are taken. Under ASan an overrun would stop the test.
TEST_F(Options, OverlongNamesValuesAndPathsNeverOverrun) {
  // One character under the buffer size leaves room for the terminating zero and is taken. One
  // more is refused, and the previous path stays whole.
  const std::string path749(TablebasePathSize - 1, 'p');
  run("setoption name NalimovPath value " + path749);
  EXPECT_EQ(std::string(engineOptions.tablebasePath), path749);
  run("setoption name NalimovPath value " + path749 + "q");
  EXPECT_EQ(std::string(engineOptions.tablebasePath), path749);

  const std::string path255(BitbasePathSize - 1, 'b');
  run("setoption name UCI_QuenwaldbasesPath value " + path255);
  EXPECT_EQ(std::string(engineOptions.bitbasePath), path255);
  // Cleared so that the refused path below can be seen not to trigger a load.
  bitbasesLoaded = 0;
  run("setoption name UCI_QuenwaldbasesPath value " + path255 + "c");
  EXPECT_EQ(std::string(engineOptions.bitbasePath), path255);
  EXPECT_EQ(bitbasesLoaded, 0);

  // A value of 799 characters made of many words is read; 800 is refused.
  std::string words = "150";
  while (words.size() < OptionValueMax) words += " x";
  // "150" followed by " x" pairs, cut to exactly OptionValueMax characters.
  words.resize(OptionValueMax);
  // If the cut leaves a trailing blank, a letter replaces it, so the value still has
  // OptionValueMax characters and ends in a word.
  if (words.back() == ' ') words.back() = 'y';
  run("setoption name Queen value " + words);
  EXPECT_EQ(engineOptions.queenPct, 150);
  // "200" plus words without its first three characters plus "z" is one character longer than the
  // limit, so the whole line is refused and 150 stays.
  run("setoption name Queen value 200" + words.substr(3) + "z");
  EXPECT_EQ(engineOptions.queenPct, 150);

  // Names past 255 characters, one long word or many short ones.
  std::string manyWords = "Queen";
  while (manyWords.size() <= OptionNameMax) manyWords += " Queen";
  // Both names pass OptionNameMax, one built from many short words and one from a single long
  // word; each is refused silently.
  for (const std::string& name : {manyWords, std::string(5000, 'n')}) {
    EXPECT_EQ(run("setoption name " + name + " value 300"), "");
    EXPECT_EQ(engineOptions.queenPct, 150);
  }
}

// An optional sign, then digits up to the first non-digit. A leading blank or no digits gives 0,
// overflow saturates at the int32 limits, and leading zeros do not count against the length.
TEST_F(Options, ReadOptionNumber) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 0},           {"64", 64},        {"-3", -3},       {"+7", 7},
      {"12abc", 12},      {"abc", 0},        {"-", 0},         {"", 0},
      {" 5", 0},          {"2147483647", 2147483647},          {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},      {"-2147483649", -2147483647 - 1},
      {"4294967296", 2147483647},            {"00000000000000000000042", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(readOptionNumber(c.text), c.value) << c.text;
}

// A position that is in the table after one store.
PlyState storedPosition() {
  PlyState ps{};
  ps.key[0] = 12345;
  ps.key[1] = 67890;
  ps.score = 17;
  ps.bestMove = 77;
  newSearch();
  store(ps, 5, -100, 100, NodeHints{});
  return ps;
}

// Clear Hash acts as a button. It works with no value or a bare "value" word, in any case, but a
// value text or any other name leaves the table alone.
TEST_F(Options, ClearHashIsAButtonAnyCaseWithoutValue) {
  struct Case {
    const char* line;
    bool cleared;
  };
  const Case cases[] = {
      {"setoption name Clear Hash", true},
      {"setoption name clear HASH value", true},
      {"setoption name Clear Hash value x", false},
      {"setoption name Clear Hashes", false},
      {"setoption name Clear PosLearning", false},
  };
  for (const Case& c : cases) {
    PlyState ps = storedPosition();
    TableEntry hit;
    // Asserts that the entry is present first, so a failed probe afterwards can only come from the
    // clearing.
    ASSERT_TRUE(probe(ps, hit));
    EXPECT_EQ(run(c.line), "");
    EXPECT_EQ(probe(ps, hit), !c.cleared) << c.line;
  }
}

// Byte limit that limitedAllocate grants; anything larger fails.
size_t hashBytesAllowed;

// Zero-filled memory within the limit and nullptr above it, so the tests can simulate shortage
// through hashAllocate.
void* limitedAllocate(size_t bytes) {
  return bytes <= hashBytesAllowed ? std::calloc(1, bytes) : nullptr;
}

// Each missing or reduced share is said once; without any table the
// engine goes on and every later Hash value tries again.
TEST_F(Options, HashShortOfMemorySaysSoOnce) {
  struct Case {
    size_t allowed;
    const char* out;
  };
  // The usual allocator is saved so the last line can restore it for later tests.
  void* (*const usual)(size_t) = hashAllocate;
  const Case cases[] = {
      {size_t(64) << 20, ""},
      {size_t(8) << 20,
       "info string not enough memory for the hash table, using 3072 KB\n"
       "info string not enough memory for the evaluation cache, using 1024 KB\n"},
      {0,
       "info string not enough memory for the hash table, searching without one\n"
       "info string not enough memory for the evaluation cache, evaluating without one\n"},
  };
  for (const Case& c : cases) {
    // From the second case on, this runs under limitedAllocate with the allowance restored to 64
    // MB by the previous case. The shrink to 4 therefore succeeds before the limit for the case is
    // set.
    run("setoption name Hash value 4");
    hashBytesAllowed = c.allowed;
    hashAllocate = limitedAllocate;
    EXPECT_EQ(run("setoption name Hash value 64"), c.out) << c.allowed;
    // Clearing and isready must work silently with reduced tables or with none.
    EXPECT_EQ(run("setoption name Clear Hash"), "");
    EXPECT_EQ(run("isready"), "readyok\n");
    // Restored so the next case's "Hash value 4" is not refused.
    hashBytesAllowed = size_t(64) << 20;
  }
  // After the case with no tables, a new Hash value allocates again and the table exists.
  EXPECT_EQ(run("setoption name Hash value 64"), "");
  EXPECT_TRUE(tableExists());
  hashAllocate = usual;
}

}  // namespace
