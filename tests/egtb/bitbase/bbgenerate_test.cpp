// Bitbase files made from the distance-to-mate tables: read back through the
// loader and probed, every legal position answers as the tables do; the
// index the generator decodes is the one the reader computes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../tables_fixture.h"
#include "board/types.h"
#include "board_fixture.h"
#include "egtb/bitbase/bbgenerate.h"
#include "egtb/bitbase/bbindex.h"
#include "egtb/bitbase/datasets.h"
#include "egtb/bitbase/diagram.h"
#include "egtb/bitbase/tbefile.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "platform/folders.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/quenwald-bitbase-XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

const std::string& bitbaseFolder() {
  static Folder f;
  return f.path;
}

std::string fileOf(const std::string& material) {
  return bitbaseFolder() + "/" + material + ".tbe";
}

// The material's file, made once per program from the fixture's tables.
BbMaterial generated(const char* name) {
  BbMaterial m;
  EXPECT_TRUE(bbMaterialOf(name, m)) << name;
  EXPECT_NE(generatedRecord(m.name.c_str()), 0);
  if (!std::filesystem::exists(fileOf(m.name))) {
    std::string error;
    const BbGenerateReport quiet{{nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr};
    BbGenerated g;
    EXPECT_TRUE(generateBitbase(m, bitbaseFolder(), generatedFolder(), BbSides::Both, quiet, g,
                                error))
        << error;
  }
  return m;
}

// The entries of a bitbase file; none when it cannot be read or parsed.
std::vector<TbeEntry> entriesOf(const std::string& path) {
  std::string bytes;
  std::vector<TbeEntry> entries;
  EXPECT_TRUE(readWholeFile(path, bytes)) << path;
  EXPECT_TRUE(
      parseTbeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), entries))
      << path;
  return entries;
}

int verdictOf(int8_t stored) {
  return stored > 0 ? BitbaseWin : stored < 0 ? BitbaseLoss : BitbaseDraw;
}

int pieceCodeFromKind(int piece) {
  const int kind = kindOf(piece);
  const int code = kind == Queen    ? 2
                   : kind == Rook   ? 3
                   : kind == Bishop ? 4
                   : kind == Knight ? 5
                                    : 6;
  return colorOf(piece) == 0 ? code : code + 6;
}

// Every `stride`-th legal position of the material's tables (either side
// to move, no en-passant right), seen mirrored or not, probed through what
// is loaded and compared with the tables' verdict.
void expectLoadedAnswersAsTables(const BbMaterial& m, uint64_t stride) {
  const int record = tbRecordByName(m.name.c_str());
  ASSERT_NE(record, 0);
  uint64_t checked = 0, wrong = 0;
  for (int side = 0; side < 2; ++side)
    for (uint64_t index = 0; index < tbRecord(record).size[side]; index += stride) {
      ModelPosition p;
      if (!modelAt(record, side, index, p) || p.ep >= 0 || !modelLegal(p)) continue;
      const int want = verdictOf(modelByte(p));
      const int mirror = index & 1 ? 7 : 0;
      int32_t kings[2] = {}, codes[4] = {}, squares[4] = {};
      int n = 0;
      for (const ModelPiece& pc : p.pieces) {
        if (kindOf(pc.code) == King) {
          kings[colorOf(pc.code)] = pc.sq ^ mirror;
          continue;
        }
        codes[n] = pieceCodeFromKind(pc.code);
        squares[n++] = pc.sq ^ mirror;
      }
      const int got = Probe6(kings[0], kings[1], p.side == 0, 0, codes[0], squares[0], codes[1],
                             squares[1], codes[2], squares[2], codes[3], squares[3]);
      ++checked;
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << "side " << side << " index " << index << ": bitbase " << got << ", tables "
                      << want;
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(checked, 40000u);
}

void expectFileAnswersAsTables(const char* name) {
  SCOPED_TRACE(name);
  const BbMaterial m = generated(name);
  UnloadAll();
  ASSERT_EQ(GetChecksumCond(fileOf(m.name).c_str()), 0);
  ASSERT_EQ(LoadDataset(fileOf(m.name).c_str()), 1);
  expectLoadedAnswersAsTables(m, 1);
  UnloadAll();
}

TEST(BitbaseGenerate, EveryThreePieceFileAnswersAsTheTables) {
  for (const std::string& name : bbMaterialNames(3)) expectFileAnswersAsTables(name.c_str());
}

TEST(BitbaseGenerate, AFourPieceFileAnswersAsTheTables) {
  expectFileAnswersAsTables("kqkr");  // three segments a side, a piece each side
}

// A file of one side to move: Black's answers in kqkr come from its moves,
// into kqkr's White-to-move data and, by captures, into kqk and krk (the
// latter with colours exchanged).
TEST(BitbaseGenerate, AOneSidedFileAnswersTheOtherSideFromItsMoves) {
  const BbMaterial m = generated("kqkr");
  generated("kqk");
  generated("krk");
  Folder one;
  const BbGenerateReport quiet{{nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr};
  std::string error;
  BbGenerated g;
  ASSERT_TRUE(generateBitbase(m, one.path, generatedFolder(), BbSides::Smaller, quiet, g, error))
      << error;
  const std::string path = one.path + "/kqkr.tbe";
  const std::vector<TbeEntry> entries = entriesOf(path);
  // The queen's side to move: almost all wins, the smaller diagrams.
  ASSERT_TRUE(g.side[1]);
  ASSERT_FALSE(g.side[0]);
  ASSERT_EQ(entries.size(), 3u);
  for (const TbeEntry& e : entries) EXPECT_NE(e.name.find(".wtm"), std::string::npos) << e.name;
  EXPECT_LT(std::filesystem::file_size(path) * 2, std::filesystem::file_size(fileOf(m.name)));

  UnloadAll();
  for (const std::string& file : {path, fileOf("kqk"), fileOf("krk")})
    ASSERT_EQ(LoadDataset(file.c_str()), 1) << file;
  expectLoadedAnswersAsTables(m, 7);
  // White Kc1 Qe4, Black Kh8 Re8, Black to move: Rxe4 wins. Without the
  // file of the capture's material that answer is unknown, never wrong.
  EXPECT_EQ(Probe4(2, 63, 0, 0, BbWhiteQueen, 28, BbBlackRook, 60), BitbaseWin);
  UnloadAll();
  ASSERT_EQ(LoadDataset(path.c_str()), 1);
  ASSERT_EQ(LoadDataset(fileOf("kqk").c_str()), 1);
  EXPECT_EQ(Probe4(2, 63, 0, 0, BbWhiteQueen, 28, BbBlackRook, 60), BitbaseUnknown);
  UnloadAll();
}

// A decoded placement as the fixture's model sees it: colour 0 White.
ModelPosition modelOf(const BbMaterial& m, const BbSquares& s, bool whiteToMove) {
  ModelPosition p{{{WKing, s.whiteKing}, {BKing, s.blackKing}}, whiteToMove ? 0 : 1, -1};
  static const int Pieces[13] = {0, 0,      WQueen, WRook,   WBishop, WKnight, WPawn,
                                 0, BQueen, BRook,  BBishop, BKnight, BPawn};
  for (int i = 0; i < m.pieces - 2; ++i) p.pieces.push_back({Pieces[m.codes[i]], s.square[i]});
  return p;
}

// Whether `b` is `a` seen under a symmetry of the board (with pawns only
// the mirror of files), like pieces in any order.
bool sameUnderSymmetry(const BbMaterial& m, const BbSquares& a, const BbSquares& b) {
  const int others = m.pieces - 2;
  for (int g = 0; g < (m.pawns ? 2 : 8); ++g) {
    if (boardImage(g, a.whiteKing) != b.whiteKing || boardImage(g, a.blackKing) != b.blackKing) continue;
    std::vector<std::pair<int, int>> x, y;
    for (int i = 0; i < others; ++i) {
      x.emplace_back(m.codes[i], boardImage(g, a.square[i]));
      y.emplace_back(m.codes[i], b.square[i]);
    }
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    if (x == y) return true;
  }
  return false;
}

// Legal placements decoded from an index get that index back from the
// reader when they stand in its orientation with like pieces in order;
// otherwise the reader's index decodes to the same position turned.
TEST(BitbaseGenerate, DecodedIndexesAreTheReadersIndexes) {
  initTbIndex();
  std::mt19937 rng(1);
  for (const char* name : {"kpk", "kqk", "kqkr", "kbbk", "knkp", "krpkr", "kppkp", "kbnkn"}) {
    SCOPED_TRACE(name);
    BbMaterial m;
    ASSERT_TRUE(bbMaterialOf(name, m));
    const int others = m.pieces - 2;
    const uint32_t size = uint32_t(1) << bbIndexBits(m);
    bool like = false;
    for (int i = 1; i < others; ++i) like = like || m.codes[i] == m.codes[i - 1];
    uint64_t same = 0, turned = 0;
    for (int segment = 0; segment < bbSegmentCount(m); ++segment)
      for (uint32_t n = 0; n < std::min<uint32_t>(size, 1 << 16); ++n) {
        const uint32_t index = size <= (1 << 16) ? n : rng() % size;
        const bool whiteToMove = n & 1, blackReference = n & 2;
        BbSquares s;
        if (!bbDecodeIndex(m, segment, index, blackReference, s) ||
            !modelLegal(modelOf(m, s, whiteToMove)))
          continue;
        BitbasePlacement p{s.whiteKing, s.blackKing, uint8_t(whiteToMove), 0, uint8_t(others),
                           {},          {}};
        for (int i = 0; i < others; ++i) p.code[i] = m.codes[i], p.square[i] = s.square[i];
        const BitbaseSlot slot = bitbaseSlot(p, !blackReference);
        // The reader turns a pawnless board whose reference king stands on
        // the diagonal with the other king above it.
        const int r = blackReference ? s.blackKing : s.whiteKing;
        const int o = blackReference ? s.whiteKing : s.blackKing;
        bool canonical = m.pawns || r % 9 != 0 || (o >> 3) <= (o & 7);
        for (int i = 1; i < others; ++i)
          if (m.codes[i] == m.codes[i - 1] && s.square[i] < s.square[i - 1]) canonical = false;
        if (canonical) {
          ASSERT_EQ(slot.segment, segment) << index;
          ASSERT_EQ(slot.index, index) << segment;
          ++same;
          continue;
        }
        BbSquares back;
        ASSERT_TRUE(bbDecodeIndex(m, slot.segment, slot.index, blackReference, back));
        ASSERT_TRUE(sameUnderSymmetry(m, s, back)) << segment << " " << index;
        ++turned;
      }
    EXPECT_GT(same, 1000u);
    if (!m.pawns || like) {
      EXPECT_GT(turned, 0u);
    }
  }
}

TEST(BitbaseGenerate, MaterialNamesPutTheStrongerSideFirst) {
  const struct {
    const char* given;
    const char* name;  // "" when refused
  } cases[] = {
      {"kqk", "kqk"},     {"kkq", "kqk"},   {"krkq", "kqkr"},   {"kpkn", "knkp"}, {"kbqk", "kqbk"},
      {"kpkpp", "kppkp"}, {"kbkb", "kbkb"}, {"krkbn", "kbnkr"}, {"kk", ""},       {"kqqkqq", ""},
      {"kqq", ""},        {"kxk", ""},      {"qkk", ""},        {"kqkqk", ""},
  };
  for (const auto& c : cases) {
    BbMaterial m;
    const bool ok = bbMaterialOf(c.given, m);
    EXPECT_EQ(ok, c.name[0] != '\0') << c.given;
    if (ok) {
      EXPECT_EQ(m.name, c.name) << c.given;
    }
  }
  // Every material of 3 to 5 pieces, once, and each has its tables.
  initTbRecords();
  const size_t expected[] = {5, 30, 110};
  for (int pieces = 3; pieces <= 5; ++pieces) {
    const std::vector<std::string> names = bbMaterialNames(pieces);
    EXPECT_EQ(names.size(), expected[pieces - 3]);
    for (const std::string& name : names) EXPECT_NE(tbRecordByName(name.c_str()), 0) << name;
  }
}

TEST(BitbaseGenerate, FileHoldsEverySegmentOfBothSidesAndTheListNamesEachFile) {
  generated("kqk");
  const BbMaterial m = generated("kbbk");
  const std::vector<TbeEntry> entries = entriesOf(fileOf(m.name));
  // Each side's segments are indexed from one king, named by the last
  // letter.
  const char* names[] = {"kbbk.wtm0", "kbbk.wtm1", "kbbk.wtm2",
                         "kbbk.btm0", "kbbk.btm1", "kbbk.btm2"};
  ASSERT_EQ(entries.size(), 6u);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].name;
    EXPECT_EQ(name.substr(0, name.size() - 1), names[i]);
    EXPECT_TRUE(name.back() == 'w' || name.back() == 'b') << name;
    EXPECT_EQ(name.back(), entries[i - i % 3].name.back()) << name;
    EXPECT_TRUE(segmentIsSound(entries[i].segment));
    EXPECT_EQ(entries[i].segment.levels.size(), 20u);
  }

  std::string error;
  std::filesystem::create_directory(bitbaseFolder() + "/not-a-file.tbe");
  ASSERT_TRUE(writeBasesList(bitbaseFolder(), error)) << error;
  std::ifstream list(bitbaseFolder() + "/bases.ini");
  std::stringstream text;
  text << list.rdbuf();
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(bitbaseFolder()))
    if (e.is_regular_file() && e.path().extension() == ".tbe")
      files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  std::string want;
  for (const std::string& f : files) want += f + "\n";
  EXPECT_EQ(text.str(), want);
  EXPECT_NE(want.find("kbbk.tbe\n"), std::string::npos);
  EXPECT_LT(want.find("kbbk.tbe\n"), want.find("kqk.tbe\n"));
}

}  // namespace
