// The PGN reader: movetext around comments, variations and NAGs, game
// boundaries, and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "book/pgn.h"

namespace {

using Words = std::vector<std::string>;

// One PgnGame is reused for every call; each successful read is copied into the vector before the
// next.
std::vector<PgnGame> readAll(const std::string& text) {
  std::istringstream in(text);
  PgnReader reader = makePgnReader(in);
  std::vector<PgnGame> games;
  PgnGame g;
  while (readPgnGame(reader, g)) games.push_back(g);
  return games;
}

// Tags with escaped quotes and backslashes; brace comments over two lines holding "(" and "}";
// nested variations; ";" and "%" lines; NAGs, a lone "!", "3..." and "e.p.". Only main-line SAN
// survives, with its suffixes such as "?!", "!" and "+".
TEST(Pgn, KeepsOnlyTheMainLineMoves) {
  const std::string text =
      "[Event \"Club \\\"A\\\" final\"]\n"
      "[Site \"C:\\\\games\"]\n"
      "[Result \"1-0\"]\n"
      "\n"
      "1. e4 {a comment that\n"
      "runs over ( two lines } e5 2.Nf3 $1 Nc6?! (2... d6 3. d4 {inner (} (3. Bc4) exd4) 3. Bb5!\n"
      "; a comment to the end of the line 4. Qh5\n"
      "%an escape line 4. Qh5\n"
      "3... a6 4.Ba4 ! $14 e.p. 5.O-O+ {end} 1-0\n";
  const std::vector<PgnGame> games = readAll(text);
  ASSERT_EQ(games.size(), 1u);
  const PgnGame& g = games[0];
  EXPECT_EQ(g.moves, (Words{"e4", "e5", "Nf3", "Nc6?!", "Bb5!", "a6", "Ba4", "O-O+"}));
  EXPECT_EQ(g.result, "1-0");
  EXPECT_EQ(g.broken, "");
  ASSERT_EQ(g.tags.size(), 3u);
  EXPECT_EQ(g.tags[0].name, "Event");
  EXPECT_EQ(g.tags[0].value, "Club \"A\" final");
  EXPECT_EQ(*findPgnTag(g, "Site"), "C:\\games");
  EXPECT_EQ(findPgnTag(g, "White"), nullptr);
  // The text ends with a newline after "1-0", so the offset stops one byte short of its size.
  EXPECT_EQ(g.offset, text.size() - 1);  // just past the result
}

TEST(Pgn, SplitsGamesAtResultsAndTags) {
  // CRLF lines, a byte-order mark, blank lines, games without tags, a game
  // cut short by the next game's tags, and one cut short by the end.
  const std::string text =
      "\xEF\xBB\xBF[Event \"one\"]\r\n\r\n1. e4 e5 1-0\r\n\r\n\r\n"
      "[Event \"two\"]\r\n1. d4 0-1\r\n"
      "1. c4 1/2-1/2 1. Nf3 *\n"
      "[Event \"five\"]\n[Result \"0-1\"]\n1. b3 b6\n"
      "[Event \"six\"]\n[Event \"seven\"]\n[Result \"1/2-1/2\"]\n1. g3\n";
  // Seven games: two share a line and are split at "1/2-1/2". Without a result token, "five" and
  // "seven" take their Result tag, and "six", cut off by the next tag with no moves, gets "*".
  const std::vector<PgnGame> games = readAll(text);
  ASSERT_EQ(games.size(), 7u);
  const struct {
    const char* event;
    Words moves;
    const char* result;
  } expected[] = {
      {"one", {"e4", "e5"}, "1-0"}, {"two", {"d4"}, "0-1"},       {"", {"c4"}, "1/2-1/2"},
      {"", {"Nf3"}, "*"},           {"five", {"b3", "b6"}, "0-1"}, {"six", {}, "*"},
      {"seven", {"g3"}, "1/2-1/2"},
  };
  uint64_t offset = 0;
  for (size_t i = 0; i < games.size(); ++i) {
    const std::string* event = findPgnTag(games[i], "Event");
    EXPECT_EQ(event ? *event : "", expected[i].event) << i;
    EXPECT_EQ(games[i].moves, expected[i].moves) << i;
    EXPECT_EQ(games[i].result, expected[i].result) << i;
    EXPECT_EQ(games[i].broken, "") << i;
    // Offsets must strictly grow, and the last must reach the end of the text, BOM and CRLFs
    // included.
    EXPECT_GT(games[i].offset, offset) << i;
    offset = games[i].offset;
  }
  EXPECT_EQ(offset, text.size());
}

// manyMoves holds PgnMovesMax + 1 moves, one more than a game may keep.
TEST(Pgn, MarksDamagedGamesAndReadsOnAfterThem) {
  const std::string manyMoves = [] {
    std::string s;
    for (size_t i = 0; i <= PgnMovesMax; ++i) s += "Nf3 ";
    return s;
  }();
  const struct {
    std::string text;
    const char* broken;
  } cases[] = {
      {"[Event \"no end]\n1. e4 *\n", "broken tag"},
      {"[Event \"x\" \n1. e4 *\n", "broken tag"},
      {"[\"no name\"]\n1. e4 *\n", "broken tag"},
      {"[Event \"x]\"\n1. e4 *\n", "broken tag"},
      {"[Event \"" + std::string(PgnTagValueMax + 1, 'a') + "\"]\n1. e4 *\n", "tag too long"},
      {"1. e4 " + std::string(PgnTokenMax + 1, 'a') + " *\n", "token too long"},
      {manyMoves + "*\n", "too many moves"},
      {"1. e4 (1. d4 d5\n", "unclosed variation"},
      {"1. e4 e5 {never closed 1-0\n", "unterminated comment"},
  };
  for (const auto& c : cases) {
    // A good game follows each damaged one; it must be read whole, and the damaged game's moves
    // stay within PgnMovesMax.
    const std::vector<PgnGame> games = readAll(c.text + "\n[Event \"next\"]\n1. d4 1-0\n");
    ASSERT_FALSE(games.empty()) << c.text.substr(0, 40);
    EXPECT_EQ(games[0].broken, c.broken) << c.text.substr(0, 40);
    EXPECT_LE(games[0].moves.size(), PgnMovesMax);
    // Only a comment left open swallows the rest of the input.
    if (std::string(c.broken) == "unterminated comment") continue;
    ASSERT_EQ(games.size(), 2u) << c.text.substr(0, 40);
    EXPECT_EQ(games[1].broken, "");
    EXPECT_EQ(games[1].moves, Words{"d4"});
    EXPECT_EQ(games[1].result, "1-0");
  }
}

// Since 37 is odd, b * 37 runs through all 256 byte values, so each of the 40 rounds holds every
// byte once in a shifted order. Whatever games come out must keep offsets in order, stay inside
// every limit and carry one of the four results.
TEST(Pgn, GarbageEndsWithoutLoopingOrOverrunning) {
  std::string text;
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) text += char((b * 37 + round * 11) & 0xFF);
  const std::vector<PgnGame> games = readAll(text);
  uint64_t offset = 0;
  for (const PgnGame& g : games) {
    EXPECT_GE(g.offset, offset);  // equal after a game that is one repeated tag
    offset = g.offset;
    EXPECT_LE(g.moves.size(), PgnMovesMax);
    EXPECT_LE(g.tags.size(), PgnTagsMax);
    for (const std::string& m : g.moves) EXPECT_LE(m.size(), PgnTokenMax);
    EXPECT_TRUE(g.result == "1-0" || g.result == "0-1" || g.result == "1/2-1/2" || g.result == "*");
  }
  EXPECT_TRUE(readAll("").empty());
  // Input with no moves, tags or results, only blank lines, a comment and an escape line, gives no
  // game at all.
  EXPECT_TRUE(readAll("\n\n  {only a comment}\n%escape\n").empty());
}

TEST(Pgn, ReadsAFileAcrossBufferRefills) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int count = 3000;  // a little over three buffers
  for (int i = 0; i < count; ++i)
    std::fprintf(file, "[Round \"%d\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 1-0\n\n", i);
  // Read before rewinding: the writes left the position at the end, so this is the file size.
  const long size = std::ftell(file);
  ASSERT_GT(size, long(3 * PgnBufferBytes));
  std::rewind(file);
  PgnReader reader = makePgnReader(file);
  PgnGame g;
  int n = 0;
  while (readPgnGame(reader, g)) {
    // Round numbers in order show that no game was lost or read twice across a refill, and the FEN
    // tag shows values are not cut at a buffer edge.
    ASSERT_EQ(*findPgnTag(g, "Round"), std::to_string(n));
    ASSERT_EQ(*findPgnTag(g, "FEN"), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    ASSERT_EQ(g.moves, (Words{"e4", "Kd7"}));
    ++n;
  }
  std::fclose(file);
  EXPECT_EQ(n, count);
  // After the last game the reader's offset has consumed the whole file.
  EXPECT_EQ(reader.offset, uint64_t(size));
}

}  // namespace
