// Bitbase indexes: hand-worked positions, and images of a position (board
// symmetries, colours exchanged, pieces listed in another order) that must
// land on the same segment and index.
#include "egtb/bitbase/bbindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "board_fixture.h"

namespace {

int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

int codeOf(char c) {
  const std::string letters = "KQRBNPkqrbnp";
  return int(letters.find(c)) + 1;
}

// "wtm Ke1 ke3 Ra8": side to move, then kings and pieces (capitals White).
BitbasePlacement placement(const std::string& text) {
  BitbasePlacement p{};
  p.whiteToMove = text.compare(0, 3, "wtm") == 0;
  for (size_t at = 4; at < text.size(); at += 4) {
    const int code = codeOf(text[at]), s = square(text.c_str() + at + 1);
    if (code == BbWhiteKing) p.whiteKing = uint8_t(s);
    else if (code == BbBlackKing) p.blackKing = uint8_t(s);
    else p.code[p.count] = uint8_t(code), p.square[p.count++] = uint8_t(s);
  }
  return p;
}

TEST(BitbaseIndex, HandWorkedPositions) {
  const struct {
    const char* position;
    bool whiteReference;
    int segment;
    uint32_t index;
    bool wtmAfter;  // side to move after normalising
  } cases[] = {
      // e-file king: files mirrored; d1 is region square 3.
      {"wtm Ke1 ke3 Ra8", true, 0, (3 * 64 + 19) * 64 + 63, true},
      // The same with colours exchanged: Black's rook, Black to move.
      {"btm ke8 Ke6 ra1", true, 0, (3 * 64 + 19) * 64 + 63, true},
      // The same position indexed from the black king: d3 is region square 8.
      {"wtm Ke1 ke3 Ra8", false, 0, (8 * 64 + 3) * 64 + 63, true},
      // King on the diagonal, the other above it: transposed (a5 -> e1, h1 -> a8).
      {"wtm Kc3 ka5 Qh1", true, 0, (7 * 64 + 4) * 64 + 56, true},
      // g6: files, ranks, then b3 -> c2 (region square 5).
      {"btm Kg6 ka8 Rd5", true, 0, (5 * 64 + 56) * 64 + 35, false},
      // Four pieces: segment 5 / 4, queen before Black's rook.
      {"wtm Kg6 ka8 rb7 Qd5", true, 1, ((1 * 64 + 56) * 4096) + 35 * 64 + 49, true},
      // Like pieces by square, whatever the order given.
      {"wtm Kb1 kh8 Ra7 Rc2", true, 0, ((1 * 64 + 63) * 4096) + 10 * 64 + 48, true},
      // Pawns: only files mirrored; g2 -> b2 is 4 * 1 + 1.
      {"wtm Kg2 kb5 Pf4", true, 0, (5 * 64 + 38) * 64 + 26, true},
      // Five pieces with a pawn: c3 is 10, segment 2.
      {"btm Kf3 kc6 rh4 Pe5 Ra1", true, 2, (((2 * 64 + 45) * 64 + 7) * 4096) + 35 * 64 + 24,
       false},
      // Both kings on the diagonal: no transposition.
      {"wtm Kb2 kd4 Ra7", true, 0, (4 * 64 + 27) * 64 + 48, true},
  };
  for (const auto& c : cases) {
    BitbasePlacement p = placement(c.position);
    normaliseColours(p);
    const BitbaseSlot slot = bitbaseSlot(p, c.whiteReference);
    EXPECT_EQ(slot.segment, c.segment) << c.position;
    EXPECT_EQ(slot.index, c.index) << c.position;
    EXPECT_EQ(p.whiteToMove != 0, c.wtmAfter) << c.position;
  }
}

TEST(BitbaseIndex, NoIndexForBareKingsOrSixPieces) {
  EXPECT_EQ(bitbaseSlot(placement("wtm Ke1 ke8"), true).segment, -1);
  EXPECT_EQ(bitbaseSlot(placement("wtm Ke1 ke8 Qa1 Qa2 qa3 qa4"), true).segment, -1);
}

TEST(BitbaseIndex, ColoursGoToTheStrongerSide) {
  const struct {
    const char* position;
    bool exchanged;
  } cases[] = {
      {"wtm Ke1 ke8 ra1", true},         // more pieces
      {"wtm Ke1 ke8 Ra1 qa2", true},     // as many, less value
      {"wtm Ke1 ke8 Ra1 na2", false},    // as many, more value
      {"wtm Ke1 ke8 Ra1 ra2", false},    // equal: left as it is
      {"wtm Ke1 ke8 Pa2 qa3 pb7", true}, // fewer, though a queen would outweigh
  };
  for (const auto& c : cases) {
    BitbasePlacement p = placement(c.position);
    EXPECT_EQ(normaliseColours(p), c.exchanged) << c.position;
    EXPECT_EQ(p.whiteToMove, c.exchanged ? 0 : 1) << c.position;
  }
  // Orientation is applied to the en-passant target with the board.
  BitbasePlacement p = placement("btm Kg4 ke8 Pf4 pe4");
  p.ep = uint8_t(square("f3"));
  orientCanonically(p, true);
  EXPECT_EQ(p.ep, square("c3"));
  EXPECT_EQ(p.whiteKing, square("b4"));
}

BitbasePlacement turnedImage(const BitbasePlacement& p, int g) {
  BitbasePlacement q = p;
  q.whiteKing = uint8_t(boardImage(g, p.whiteKing));
  q.blackKing = uint8_t(boardImage(g, p.blackKing));
  for (int i = 0; i < p.count; ++i) q.square[i] = uint8_t(boardImage(g, p.square[i]));
  return q;
}

// Random placements of a material (letters as in "KRPkr"): distinct
// squares, pawns off the first and last ranks.
BitbasePlacement randomPlacement(const std::string& material, std::mt19937& rng) {
  BitbasePlacement p{};
  uint64_t used = 0;
  p.whiteToMove = rng() & 1;
  for (char c : material) {
    const bool pawn = c == 'P' || c == 'p';
    int s;
    do s = int(rng() % 64);
    while ((used >> s & 1) || (pawn && (s < 8 || s >= 56)));
    used |= uint64_t(1) << s;
    const int code = codeOf(c);
    if (code == BbWhiteKing) p.whiteKing = uint8_t(s);
    else if (code == BbBlackKing) p.blackKing = uint8_t(s);
    else p.code[p.count] = uint8_t(code), p.square[p.count++] = uint8_t(s);
  }
  return p;
}

BitbaseSlot normalisedSlot(BitbasePlacement p, bool whiteReference) {
  normaliseColours(p);
  return bitbaseSlot(p, whiteReference);
}

// With both kings on the long diagonal of the region no tie-break is left,
// so images there may differ.
bool ambiguous(BitbasePlacement p, bool whiteReference) {
  normaliseColours(p);
  if (hasPawns(p)) return false;
  orientCanonically(p, whiteReference);
  const int r = whiteReference ? p.whiteKing : p.blackKing;
  const int o = whiteReference ? p.blackKing : p.whiteKing;
  return (r & 7) == (r >> 3) && (o & 7) == (o >> 3);
}

TEST(BitbaseIndex, ImagesOfAPositionShareSegmentAndIndex) {
  std::mt19937 rng(20261213);
  const char* materials[] = {"KRk", "KQkr", "KBNk", "KRRkr", "KPk", "KRPkr", "KPkp"};
  for (const char* material : materials) {
    const bool pawns = std::string(material).find_first_of("Pp") != std::string::npos;
    for (int n = 0; n < 300; ++n) {
      const BitbasePlacement p = randomPlacement(material, rng);
      for (bool whiteReference : {true, false}) {
        if (ambiguous(p, whiteReference)) continue;
        const BitbaseSlot want = normalisedSlot(p, whiteReference);
        ASSERT_GE(want.segment, 0);
        for (int g = 1; g < 8; ++g) {
          if (pawns && g != 1) continue;  // pawns allow the left-right mirror only
          BitbasePlacement q = turnedImage(p, g);
          std::reverse(q.code, q.code + q.count);
          std::reverse(q.square, q.square + q.count);
          const BitbaseSlot got = normalisedSlot(q, whiteReference);
          ASSERT_EQ(got.segment, want.segment) << material << " image " << g;
          ASSERT_EQ(got.index, want.index) << material << " image " << g;
        }
        // Colours exchanged: the same entry wherever one side is stronger.
        BitbasePlacement q = p;
        exchangeColours(q);
        if (std::string(material) != "KPkp") {
          const BitbaseSlot got = normalisedSlot(q, whiteReference);
          ASSERT_EQ(got.segment, want.segment) << material << " colours";
          ASSERT_EQ(got.index, want.index) << material << " colours";
        }
      }
    }
  }
}

TEST(BitbaseIndex, IndexesStayInsideTheirSegments) {
  std::mt19937 rng(7);
  const struct {
    const char* material;
    int segments;
    uint32_t size;
  } cases[] = {
      {"KRk", 1, 1u << 16}, {"KPk", 1, 1u << 17}, {"KQkr", 3, 1u << 20},
      {"KPkp", 8, 1u << 20}, {"KRRkr", 3, 1u << 26}, {"KRPkr", 8, 1u << 26},
  };
  for (const auto& c : cases)
    for (int n = 0; n < 2000; ++n) {
      const BitbaseSlot s = normalisedSlot(randomPlacement(c.material, rng), true);
      ASSERT_GE(s.segment, 0) << c.material;
      ASSERT_LT(s.segment, c.segments) << c.material;
      ASSERT_LT(s.index, c.size) << c.material;
    }
}

}  // namespace
