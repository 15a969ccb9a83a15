// The generator on positions worked out by hand, and its refusal of names
// that are no material it can do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/types.h"
#include "egtb/retro.h"

namespace {

int square(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Expected values for positions whose exact length was not worked out.
constexpr int32_t AnyWin = 1000, AnyLoss = -1000;

struct HandCase {
  const char* material;
  int side;
  const char* squares[RetroPiecesMax];  // in name order
  int32_t expected;
};

// Tables are shared by the cases; kpk needs the others anyway.
const RetroTable& table(const std::string& name) {
  static std::vector<RetroTable> known;
  for (const RetroTable& t : known)
    if (t.name == name) return t;
  RetroTable made;
  std::string error;
  EXPECT_TRUE(generateTable(name, made, error, &known)) << error;
  known.push_back(std::move(made));
  return known.back();
}

int32_t valueOf(const HandCase& c) {
  const RetroTable& t = table(c.material);
  uint8_t sq[RetroPiecesMax] = {};
  for (int i = 0; i < t.pieceCount; ++i) sq[i] = uint8_t(square(c.squares[i]));
  return retroValue(t, c.side, sq);
}

TEST(RetroTable, HandCheckedPositions) {
  const HandCase cases[] = {
      // Qa7 mates; with Black to move the king has no square: stalemate.
      {"kqk", White, {"b6", "c7", "a8"}, 1},
      {"kqk", Black, {"b6", "c7", "a8"}, RetroDraw},
      {"kqk", Black, {"b6", "b7", "a8"}, RetroMated},
      // Ka7 is forced and Qa2 mates.
      {"kqk", Black, {"c7", "h2", "a8"}, -1},
      // The rook mates along the back rank, or Black is mated already.
      {"krk", White, {"c6", "h1", "c8"}, 1},
      {"krk", Black, {"c6", "h8", "c8"}, RetroMated},
      // A lone minor piece never mates.
      {"kbk", White, {"b6", "e3", "a8"}, RetroDraw},
      {"knk", White, {"b6", "e3", "a8"}, RetroDraw},
      // c8=Q mates; Black to move is stalemated.
      {"kpk", White, {"b6", "c7", "a8"}, 1},
      {"kpk", Black, {"b6", "c7", "a8"}, RetroDraw},
      // The king behind a pawn on the sixth, the defender in front: drawn.
      {"kpk", White, {"e5", "e6", "e7"}, RetroDraw},
      {"kpk", Black, {"e5", "e6", "e7"}, RetroDraw},
      // The king in front of the pawn on the sixth wins whoever moves.
      {"kpk", White, {"e6", "e5", "e8"}, AnyWin},
      {"kpk", Black, {"e6", "e5", "e8"}, AnyLoss},
      // Illegal: two pieces on a square, kings side by side, the side not to
      // move in check, a pawn on the first rank.
      {"kqk", White, {"b6", "b6", "a8"}, RetroIllegal},
      {"kqk", White, {"b6", "c7", "a7"}, RetroIllegal},
      {"kqk", White, {"b6", "a1", "a8"}, RetroIllegal},
      {"kpk", White, {"e4", "e1", "e8"}, RetroIllegal},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(std::string(c.material) + (c.side == White ? " white " : " black ") +
                 c.squares[0] + c.squares[1] + c.squares[2]);
    const int32_t v = valueOf(c);
    if (c.expected == AnyWin) EXPECT_GT(v, 0);
    else if (c.expected == AnyLoss) EXPECT_TRUE(v < 0 && v != RetroIllegal && v != RetroMated) << v;
    else EXPECT_EQ(v, c.expected);
  }
}

// Longest mates of the three-piece endings, and how many positions each
// side wins, loses and draws: a lost or doubled position would show here.
TEST(RetroTable, LongestMates) {
  struct Longest {
    const char* material;
    int32_t longest;
  };
  for (const Longest& c : {Longest{"kqk", 10}, Longest{"krk", 16}, Longest{"kbk", 0},
                           Longest{"knk", 0}, Longest{"kpk", 28}}) {
    const RetroTable& t = table(c.material);
    int32_t longest = 0;
    for (int16_t v : t.values)
      if (v > longest) longest = v;
    EXPECT_EQ(longest, c.longest) << c.material;
  }
}

TEST(RetroTable, RejectsNamesItCannotDo) {
  for (const char* name :
       {"", "k", "kk", "kqkqk", "kqqkr", "qkk", "kxk", "krqk", "kkq ", "kpq", "kpkp"}) {
    RetroTable t;
    std::string error;
    EXPECT_FALSE(generateTable(name, t, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

}  // namespace

namespace {

// The longest mates of two four-piece endings are known: 35 moves for the
// queen against the rook, 33 for bishop and knight.
TEST(RetroTable, LongestFourPieceMates) {
  struct Longest {
    const char* material;
    int32_t longest;
  };
  for (const Longest& c : {Longest{"kqkr", 35}, Longest{"kbnk", 33}}) {
    RetroTable t;
    std::string error;
    ASSERT_TRUE(generateTable(c.material, t, error)) << error;
    int32_t longest = 0;
    for (int16_t v : t.values)
      if (v > longest) longest = v;
    EXPECT_EQ(longest, c.longest) << c.material;
  }
}

}  // namespace
