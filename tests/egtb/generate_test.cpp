// The generated tables against their own definition: a legal position's
// byte follows from the bytes after each of its moves (captures and
// promotions read from the smaller tables), walked by the test's own move
// model. With that, mates and draws by rule are exact, and the longest
// mates known for two endings must come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/types.h"
#include "egtb/generate.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "tables_fixture.h"

namespace {

// The byte a position must hold, from its successors' bytes.
int8_t expectedByte(const ModelPosition& p) {
  const std::vector<ModelPosition> next = modelSuccessors(p);
  if (next.empty()) return modelInCheck(p) ? int8_t(1 - 127) : TbByteDraw;
  int quickestLoss = 0, longestWin = 0;
  bool allWin = true;
  for (const ModelPosition& s : next) {
    const int8_t b = modelByte(s);
    EXPECT_NE(b, TbByteUnavailable) << "a legal successor holds no value";
    if (b < 0) quickestLoss = quickestLoss ? std::min(quickestLoss, b + 127) : b + 127;
    if (b > 0 && b < 127) longestWin = std::max(longestWin, 127 - b);
    else allWin = false;
  }
  if (quickestLoss) return int8_t(127 - quickestLoss);
  if (allWin) return int8_t(longestWin + 1 - 127);
  return TbByteDraw;
}

// A position where en passant matters: an en-passant slot, or a pawn on
// its second rank that can step past an enemy pawn.
bool nearEnPassant(const ModelPosition& p) {
  if (p.ep >= 0) return true;
  for (const ModelPiece& pc : p.pieces) {
    if (pc.code != makePiece(p.side, Pawn) || (pc.sq >> 3) != (p.side == 0 ? 1 : 6)) continue;
    const int landing = pc.sq + (p.side == 0 ? 16 : -16);
    for (const ModelPiece& other : p.pieces)
      if (other.code == makePiece(p.side ^ 1, Pawn) && (other.sq >> 3) == (landing >> 3) &&
          (other.sq - landing == 1 || landing - other.sq == 1))
        return true;
  }
  return false;
}

struct Case {
  const char* name;
  int longestFirstToMove;  // moves, or -1 when not checked
};

TEST(GeneratedTables, EveryPositionFollowsFromItsSuccessors) {
  // Under the sanitizers every position is too slow to walk: an evenly
  // spread sample, and every position where en passant matters.
  constexpr uint64_t Sample = 60000;
  for (const Case c : {Case{"kqkr", 35}, Case{"kbnk", 33}, Case{"krkp", -1}, Case{"kpkp", -1}}) {
    SCOPED_TRACE(c.name);
    const int record = generatedRecord(c.name);
    ASSERT_NE(record, 0);
    const TbRecord& rec = tbRecord(record);
    int longest = 0;
    long checked = 0, epChecked = 0, mismatches = 0;
    for (int side = 0; side < (rec.flags & TbSymmetric ? 1 : 2); ++side) {
      const uint64_t stride = rec.size[side] / Sample | 1;
      for (uint64_t index = 0; index < rec.size[side]; ++index) {
        const int8_t stored = storedByte(record, side, index);
        if (side == 0 && stored > 0 && stored < 127) longest = std::max(longest, 127 - stored);
        ModelPosition p;
        const bool held = modelAt(record, side, index, p);
        if (index % stride != 0 && !(held && nearEnPassant(p))) continue;
        if (!held || !modelLegal(p)) {
          EXPECT_EQ(stored, TbByteUnavailable) << "index " << index << " side " << side;
          continue;
        }
        ++checked;
        epChecked += p.ep >= 0;
        const int8_t want = expectedByte(p);
        if (stored != want && ++mismatches <= 5)
          ADD_FAILURE() << "side " << side << " index " << index << ": stored " << int(stored)
                        << ", successors give " << int(want);
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, 50000);
    if (tbHasEnPassantRange(record)) {
      EXPECT_GT(epChecked, 1000);
    }
    if (c.longestFirstToMove >= 0) {
      EXPECT_EQ(longest, c.longestFirstToMove);
    }
  }
}

TEST(GeneratedTables, RefusesRecordsBeyondFivePieces) {
  initTbRecords();
  int six = 0;
  for (int r = 1; r < TbRecordCount && !six; ++r)
    if (tbRecord(r).pieceCount > TbGeneratedPiecesMax) six = r;
  if (six == 0) GTEST_SKIP() << "no record of six pieces";
  std::string error;
  EXPECT_FALSE(generateTables(six, "/tmp", TbGenerateReport{}, error));
  EXPECT_NE(error.find("five pieces"), std::string::npos) << error;
}

}  // namespace
