// The index family: table sizes, the round trip through tbPositionAt,
// mirror images and like pieces sharing an index, en-passant positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "board_fixture.h"
#include "egtb/tbindex.h"

namespace {

int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

constexpr int Transpose = 4, AntiTranspose = 7;

// One side table and the checks every legal position of it must pass.
struct Table {
  int record;
  int side;
  const char* name;
  int count;
  bool pawns;
  uint64_t size;

  Table(int r, int s) : record(r), side(s) {
    name = tbRecord(r).name;
    count = int(std::strlen(name));
    pawns = std::strchr(name, 'p') != nullptr;
    size = tbRecord(r).size[s];
  }

  int secondKing() const { return int(std::strchr(name + 1, 'k') - name); }

  void turn(int g, const uint8_t* from, uint8_t* to) const {
    for (int i = 0; i < count; ++i) to[i] = uint8_t(boardImage(g, from[i]));
  }

  // Squares of `a` and `b` agree up to the order of like pieces.
  bool samePlacement(const uint8_t* a, const uint8_t* b) const {
    for (int i = 0; i < count;) {
      uint64_t x = 0, y = 0;
      int j = i;
      do {
        x |= uint64_t(1) << a[j];
        y |= uint64_t(1) << b[j];
      } while (++j < count && name[j] == name[i] && name[j] != 'k');
      if (x != y) return false;
      i = j;
    }
    return true;
  }

  std::string describe(const uint8_t* sq, int ep) const {
    std::string s = std::string(name) + (side ? " second to move:" : " first to move:");
    for (int i = 0; i < count; ++i)
      s += std::string(" ") + name[i] + char('a' + (sq[i] & 7)) + char('1' + (sq[i] >> 3));
    if (ep != TbNoEnPassant)
      s += std::string(" ep ") + char('a' + (ep & 7)) + char('1' + (ep >> 3));
    return s;
  }

  // Empty when the legal position `sq` passes, else what went wrong.
  std::string check(const uint8_t* sq, int ep) const {
    const uint64_t index = tbIndex(record, side, sq, ep);
    if (index >= size) return describe(sq, ep) + ": index beyond the table";
    uint8_t back[TbPiecesMax];
    int backEp;
    if (!tbPositionAt(record, side, index, back, &backEp))
      return describe(sq, ep) + ": its index holds no position";
    if (tbIndex(record, side, back, backEp) != index)
      return describe(sq, ep) + ": stored as " + describe(back, backEp) + " with another index";

    // The stored position is one of the images of this one.
    bool found = false;
    uint8_t turned[TbPiecesMax];
    for (int g = 0; g < 8 && !found; ++g) {
      if (pawns && g > 1) break;
      turn(g, sq, turned);
      const int turnedEp = ep == TbNoEnPassant ? ep : boardImage(g, ep);
      found = samePlacement(turned, back) && turnedEp == backEp;
    }
    if (!found) return describe(sq, ep) + ": stored as " + describe(back, backEp);

    // Images share the index: it is enough to turn files, ranks or the
    // diagonal, as these make up every symmetry. Without pawns, kings on
    // one long diagonal leave the reflection in that diagonal as a second
    // entry.
    const int k1 = sq[0], k2 = sq[secondKing()];
    const auto onMain = [](int s) { return (s & 7) == (s >> 3); };
    const auto onAnti = [](int s) { return (s & 7) + (s >> 3) == 7; };
    int fixing = -1;
    if (!pawns && onMain(k1) && onMain(k2)) fixing = Transpose;
    if (!pawns && onAnti(k1) && onAnti(k2)) fixing = AntiTranspose;
    uint64_t reflected = index;
    if (fixing >= 0) {
      turn(fixing, sq, turned);
      reflected = tbIndex(record, side, turned, ep);
    }
    for (int g : {1, 2, Transpose}) {
      if (pawns && g != 1) break;
      turn(g, sq, turned);
      const uint64_t i = tbIndex(record, side, turned, ep == TbNoEnPassant ? ep : boardImage(g, ep));
      if (i != index && i != reflected)
        return describe(sq, ep) + ": image " + std::to_string(g) + " has another index";
    }

    // Two like pieces swapped.
    for (int i = 1; i + 1 < count; ++i)
      if (name[i] == name[i + 1] && name[i] != 'k') {
        uint8_t swapped[TbPiecesMax];
        std::copy(sq, sq + count, swapped);
        std::swap(swapped[i], swapped[i + 1]);
        if (tbIndex(record, side, swapped, ep) != index)
          return describe(sq, ep) + ": like pieces swapped have another index";
      }
    return "";
  }

  // Checks `sq` when legal; false (with the failure recorded) on a fault.
  bool visit(const uint8_t* sq, int ep = TbNoEnPassant) const {
    if (!tbLegalPlacement(record, side, sq, ep)) return true;
    const std::string fault = check(sq, ep);
    if (fault.empty()) return true;
    ADD_FAILURE() << fault;
    return false;
  }
};

class TbIndex : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initTbIndex(); }
};

TEST_F(TbIndex, TableSizes) {
  struct Case {
    const char* name;
    uint64_t firstToMove, secondToMove;
  };
  const Case cases[] = {
      {"kpk", 81664, 84012},
      {"knk", 26282, 28644},
      {"kbk", 27243, 28644},
      {"krk", 27030, 28644},
      {"kqk", 25629, 28644},
      {"kpkp", 3863492, 3863492},
      {"krkr", 1649196, 1649196},
      {"kqkr", 1563735, 1649196},
      {"kppk", 1806671, 1912372},
      {"kqqkq", 41944320, 46912050},
      {"kqqpkq", 7297961576ull, 8514011520ull},
      {"kqrpkq", 15660230819ull, 17028023040ull},
  };
  for (const Case& c : cases) {
    const TbRecord& r = tbRecord(tbRecordByName(c.name));
    EXPECT_EQ(r.size[0], c.firstToMove) << c.name;
    EXPECT_EQ(r.size[1], c.secondToMove) << c.name;
  }
  // Files over 2^31 bytes are cut; a 2-byte table gets there sooner.
  EXPECT_FALSE(tbRecord(tbRecordByName("kqqkq")).flags & TbSplit);
  EXPECT_TRUE(tbRecord(tbRecordByName("kqqpkq")).flags & TbSplit);
  EXPECT_TRUE(tbRecord(tbRecordByName("kqrpkq")).flags & TbSplit);
}

// Kqk, first to move: the last slots put the queen on a8..f8 against the
// kings on d4 and h8 and give check; the one before them is legal.
TEST_F(TbIndex, LastSlotsAndRangeEnds) {
  const int kqk = tbRecordByName("kqk");
  uint8_t sq[TbPiecesMax];
  int ep;
  ASSERT_TRUE(tbPositionAt(kqk, 0, 25634, sq, &ep));
  EXPECT_EQ(sq[0], square("d4"));
  EXPECT_EQ(sq[1], square("f8"));
  EXPECT_EQ(sq[2], square("h8"));
  EXPECT_FALSE(tbLegalPlacement(kqk, 0, sq, ep));
  ASSERT_TRUE(tbPositionAt(kqk, 0, 25628, sq, &ep));
  EXPECT_TRUE(tbLegalPlacement(kqk, 0, sq, ep));
  EXPECT_FALSE(tbPositionAt(kqk, 0, 25635, sq, &ep));
  EXPECT_FALSE(tbPositionAt(tbRecordByName("kpkp"), 1, 3863492, sq, &ep));
}

TEST_F(TbIndex, LegalPlacement) {
  struct Case {
    const char* name;
    int side;
    const char* squares[4];
    const char* ep;
    bool legal;
  };
  const Case cases[] = {
      {"kqkr", 0, {"e1", "h3", "e8", "a1"}, nullptr, true},   // the mover may stand in check
      {"kqkr", 1, {"e1", "h3", "e8", "a1"}, nullptr, false},  // the other side may not
      {"kqkr", 0, {"e1", "e5", "e8", "e6"}, nullptr, true},   // the rook blocks the queen
      {"kqkr", 0, {"e1", "e5", "e8", "d6"}, nullptr, false},
      {"kqkr", 0, {"e1", "e5", "e2", "a1"}, nullptr, false},  // kings side by side
      {"kqkr", 0, {"e1", "e5", "e5", "a1"}, nullptr, false},  // two on one square
      {"kpk", 0, {"e1", "c5", "d6"}, nullptr, false},
      {"kpk", 1, {"e1", "c5", "d6"}, nullptr, true},
      {"kpk", 0, {"e1", "c5", "b4"}, nullptr, true},   // the pawn takes towards rank 8
      {"kpk", 0, {"e1", "a8", "e8"}, nullptr, false},  // pawn on the last rank
      {"knk", 0, {"e1", "f3", "g1"}, nullptr, false},
      {"kpkp", 0, {"a1", "e5", "h8", "d5"}, "d6", true},
      {"kpkp", 0, {"a1", "e5", "h8", "d5"}, "e6", false},  // no pawn went there
      {"kpkp", 0, {"a1", "e5", "h8", "b5"}, "b6", false},  // nothing to take it
      {"kpkp", 0, {"a1", "e5", "d7", "d5"}, "d6", false},  // the pawn came through d7
      {"kpkp", 1, {"a1", "c4", "h8", "d4"}, "c3", true},
      {"kpkp", 1, {"a1", "c4", "h8", "d4"}, "c6", false},  // wrong rank for that side
  };
  for (const Case& c : cases) {
    const int record = tbRecordByName(c.name);
    uint8_t sq[TbPiecesMax];
    for (int i = 0; i < tbRecord(record).pieceCount; ++i) sq[i] = uint8_t(square(c.squares[i]));
    const int ep = c.ep ? square(c.ep) : TbNoEnPassant;
    EXPECT_EQ(tbLegalPlacement(record, c.side, sq, ep), c.legal)
        << c.name << " " << c.side << " " << c.squares[0] << c.squares[1];
  }
}

// Slots worked out by hand from the layout: the first king pairs, the
// squares left free for them, the second side's view, an en-passant slot.
TEST_F(TbIndex, SlotsByHand) {
  struct Case {
    const char* name;
    int side;
    uint64_t index;
    const char* squares[4];
    const char* ep;
  };
  const Case cases[] = {
      // Kings a1 and c1; the queen may not touch c1, so e1 is the first.
      {"kqk", 0, 0, {"a1", "e1", "c1"}, nullptr},
      {"kqk", 0, 1, {"a1", "f1", "c1"}, nullptr},
      // 57 queen squares for that pair; then kings a1 and d1.
      {"kqk", 0, 57, {"a1", "b1", "d1"}, nullptr},
      // Second to move: the board turned, the lone king's pieces first.
      {"knk", 1, 0, {"c8", "b8", "a8"}, nullptr},
      {"kpk", 0, 0, {"a1", "a2", "c1"}, nullptr},
      // First en-passant slot: b5 takes towards a6.
      {"kpkp", 0, 3838208, {"a1", "b5", "c1", "a5"}, "a6"},
  };
  for (const Case& c : cases) {
    const int record = tbRecordByName(c.name);
    uint8_t sq[TbPiecesMax], expected[TbPiecesMax];
    int ep;
    const int count = tbRecord(record).pieceCount;
    for (int i = 0; i < count; ++i) expected[i] = uint8_t(square(c.squares[i]));
    const int expectedEp = c.ep ? square(c.ep) : TbNoEnPassant;
    ASSERT_TRUE(tbPositionAt(record, c.side, c.index, sq, &ep)) << c.name << " " << c.index;
    EXPECT_TRUE(std::equal(sq, sq + count, expected)) << c.name << " " << c.index;
    EXPECT_EQ(ep, expectedEp) << c.name << " " << c.index;
    EXPECT_EQ(tbIndex(record, c.side, expected, expectedEp), c.index) << c.name;
  }
}

TEST_F(TbIndex, ThreePieceTablesEveryPlacement) {
  for (int record = 1; record < TbRecordCount; ++record) {
    if (tbRecord(record).pieceCount != 3) continue;
    for (int side = 0; side < 2; ++side) {
      const Table t(record, side);
      for (int a = 0; a < 64 * 64 * 64; ++a) {
        const uint8_t sq[3] = {uint8_t(a >> 12), uint8_t(a >> 6 & 63), uint8_t(a & 63)};
        if (!t.visit(sq)) return;
      }
    }
  }
}

// Four pieces: every placement of the two men around a set of king pairs
// (the highest pairs of both layouts, kings on either long diagonal, a
// first king to be mirrored), and every king pair with the men on a few
// fixed squares.
TEST_F(TbIndex, FourPieceTablesAroundKingPairs) {
  const char* kingPairs[][2] = {{"d4", "h8"}, {"d8", "h8"}, {"d1", "h1"}, {"c3", "f6"},
                                {"b7", "g2"}, {"e2", "e7"}, {"h5", "b4"}};
  const char* men[][2] = {{"b5", "g3"}, {"a2", "h7"}, {"e4", "d5"}};
  for (int record = 1; record < TbRecordCount; ++record) {
    if (tbRecord(record).pieceCount != 4) continue;
    for (int side = 0; side < 2; ++side) {
      const Table t(record, side);
      const int k2 = t.secondKing();
      const int m1 = 1, m2 = k2 == 3 ? 2 : 3;  // the slots of the men
      uint8_t sq[4];
      for (const auto& kings : kingPairs)
        for (int swapKings = 0; swapKings < 2; ++swapKings) {
          sq[0] = uint8_t(square(kings[swapKings]));
          sq[k2] = uint8_t(square(kings[1 - swapKings]));
          for (int a = 0; a < 64 * 64; ++a) {
            sq[m1] = uint8_t(a >> 6), sq[m2] = uint8_t(a & 63);
            if (!t.visit(sq)) return;
          }
        }
      for (const auto& placed : men)
        for (int a = 0; a < 64 * 64; ++a) {
          sq[0] = uint8_t(a >> 6), sq[k2] = uint8_t(a & 63);
          sq[m1] = uint8_t(square(placed[0])), sq[m2] = uint8_t(square(placed[1]));
          if (!t.visit(sq)) return;
        }
    }
  }
}

// Every en-passant position of kpkp, with either side to move.
TEST_F(TbIndex, EnPassantPositions) {
  const int kpkp = tbRecordByName("kpkp");
  ASSERT_TRUE(tbHasEnPassantRange(kpkp));
  EXPECT_FALSE(tbHasEnPassantRange(tbRecordByName("kppkp")));
  EXPECT_FALSE(tbHasEnPassantRange(tbRecordByName("kpk")));
  for (int side = 0; side < 2; ++side) {
    const Table t(kpkp, side);
    int seen = 0;
    // The pawn that moved: first side's on rank 4 going up, second's on 5.
    const int movedRank = side == 0 ? 4 : 3, step = side == 0 ? 8 : -8;
    const int taker = side == 0 ? 1 : 3, moved = side == 0 ? 3 : 1;
    for (int kings = 0; kings < 64 * 64; ++kings)
      for (int file = 0; file < 8; ++file)
        for (int dir = -1; dir <= 1; dir += 2) {
          if (file + dir < 0 || file + dir > 7) continue;
          uint8_t sq[4];
          sq[0] = uint8_t(kings >> 6), sq[2] = uint8_t(kings & 63);
          sq[moved] = uint8_t(8 * movedRank + file);
          sq[taker] = uint8_t(sq[moved] + dir);
          const int ep = sq[moved] + step;
          if (!tbLegalPlacement(kpkp, side, sq, ep)) continue;
          ++seen;
          EXPECT_GE(tbIndex(kpkp, side, sq, ep), t.size - 1806 * 14) << t.describe(sq, ep);
          if (!t.visit(sq, ep)) return;
        }
    EXPECT_GT(seen, 40000);
  }
}

// A fixed-seed sample of legal positions of the five- and six-piece tables.
TEST_F(TbIndex, LargeTablesSampled) {
  std::mt19937_64 random(20261213);
  for (int record = 1; record < TbRecordCount; ++record) {
    const int count = tbRecord(record).pieceCount;
    if (count < 5) continue;
    for (int side = 0; side < 2; ++side) {
      const Table t(record, side);
      const int wanted = count == 5 ? 200 : 20;
      for (int found = 0; found < wanted;) {
        uint8_t sq[TbPiecesMax];
        for (int i = 0; i < count; ++i) sq[i] = uint8_t(random() & 63);
        if (!tbLegalPlacement(record, side, sq, TbNoEnPassant)) continue;
        ++found;
        if (!t.visit(sq)) return;
      }
    }
  }
}

}  // namespace
