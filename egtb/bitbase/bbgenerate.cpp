/*
 * Builds bitbase files (.tbe) for small endings from distance-to-mate tables. bbMaterialOf
 * normalizes a material name, loadBbTables finds or generates the matching tables and reads them,
 * and for each side to move and segment every index is decoded into squares, kept only if the
 * reader would look it up that way, and given a win, draw or loss from the tables. Each segment is
 * compressed by buildSmallDiagram; both reference kings are tried and the smaller kept, and the
 * chosen sides go into one file. writeBasesList then lists every .tbe file of the folder.
 */
#include "egtb/bitbase/bbgenerate.h"

#include <algorithm>
#include <cstring>

#include "egtb/bitbase/bbindex.h"
#include "egtb/bitbase/diagram.h"
#include "egtb/bitbase/segment.h"
#include "egtb/bitbase/tbefile.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

constexpr char Letters[] = "qrbnp";  // bitbase codes 2..6 (White), 8..12 (Black)
// Letter weights used only to choose which side becomes White when both have as many pieces.
constexpr int Values[5] = {10000, 1000, 100, 10, 1};
constexpr int WhiteQueenCode = 2, BlackQueenCode = 8, BlackKingCode = 7;

// The pawnless region of the white king, in the order of its numbers.
constexpr uint8_t Triangle[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

// Letters of one side as counts per letter (q r b n p).
bool countLetters(const std::string& letters, int* counts) {
  for (char c : letters) {
    // '\0' is refused explicitly, because strchr would find the string's terminator.
    const char* at = c == '\0' ? nullptr : std::strchr(Letters, c);
    if (!at) return false;
    ++counts[at - Letters];
  }
  return true;
}

// "k", White's letters, "k", Black's.
std::string materialName(const int* white, const int* black) {
  std::string s = "k";
  for (int i = 0; i < 5; ++i) s.append(size_t(white[i]), Letters[i]);
  s += 'k';
  for (int i = 0; i < 5; ++i) s.append(size_t(black[i]), Letters[i]);
  return s;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Whether the reader asks for this index: it turns the board and puts like
// pieces in square order before indexing, so any other form of a position
// never reaches the file and its value is free.
bool readerAsks(const BbMaterial& m, int segment, uint32_t index, const BbSquares& s,
                bool blackReference) {
  // Asks bitbaseSlot where the reader would look for these squares; only an index that maps back
  // to this segment and index is generated, the rest become don't-care.
  BitbasePlacement p{s.whiteKing, s.blackKing, 1, 0, uint8_t(m.pieces - 2), {}, {}};
  for (int i = 0; i < p.count; ++i) p.code[i] = m.codes[i], p.square[i] = s.square[i];
  const BitbaseSlot slot = bitbaseSlot(p, !blackReference);
  return slot.segment == segment && slot.index == index;
}

// All multisets of `size` letters, as counts.
void multisets(int size, int from, int* counts, std::vector<std::vector<int>>& out) {
  // Counts never go back to an earlier letter, so each multiset appears once: size 2 gives qq, qr,
  // ... pp, 15 in all.
  if (size == 0) {
    out.emplace_back(counts, counts + 5);
    return;
  }
  for (int i = from; i < 5; ++i) {
    ++counts[i];
    multisets(size - 1, i, counts, out);
    --counts[i];
  }
}

}  // namespace

bool bbMaterialOf(const std::string& name, BbMaterial& out) {
  // Exactly two 'k's, the first at the start.
  if (name.size() < 2 || name[0] != 'k') return false;
  const size_t second = name.find('k', 1);
  if (second == std::string::npos || name.find('k', second + 1) != std::string::npos) return false;
  int white[5] = {}, black[5] = {};
  if (!countLetters(name.substr(1, second - 1), white) ||
      !countLetters(name.substr(second + 1), black))
    return false;
  int whiteCount = 0, blackCount = 0, balance = 0;
  for (int i = 0; i < 5; ++i) {
    whiteCount += white[i];
    blackCount += black[i];
    balance += (white[i] - black[i]) * Values[i];
  }
  const int pieces = whiteCount + blackCount + 2;
  if (pieces < BbGeneratedPiecesMin || pieces > BbGeneratedPiecesMax) return false;
  // More pieces make White; on equal counts the larger weighted material does. "kpkq" gives
  // balance -10000+1 < 0 and becomes "kqkp".
  if (whiteCount < blackCount || (whiteCount == blackCount && balance < 0)) {
    for (int i = 0; i < 5; ++i) std::swap(white[i], black[i]);
  }
  out.name = materialName(white, black);
  out.pieces = pieces;
  out.pawns = white[4] + black[4] > 0;
  // Codes go White then Black, each in q r b n p order, unused ones zeroed.
  int n = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < white[i]; ++j) out.codes[n++] = uint8_t(WhiteQueenCode + i);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < black[i]; ++j) out.codes[n++] = uint8_t(BlackQueenCode + i);
  for (; n < BbOthersMax; ++n) out.codes[n] = 0;
  return true;
}

std::vector<std::string> bbMaterialNames(int pieces) {
  std::vector<std::string> names;
  // Every split of the non-king pieces is tried; splits that normalize to the same name are kept
  // once, in first-met order.
  for (int whiteCount = pieces - 2; whiteCount >= 0; --whiteCount) {
    std::vector<std::vector<int>> whites, blacks;
    int counts[5] = {};
    multisets(whiteCount, 0, counts, whites);
    multisets(pieces - 2 - whiteCount, 0, counts, blacks);
    for (const auto& w : whites)
      for (const auto& b : blacks) {
        BbMaterial m;
        if (!bbMaterialOf(materialName(w.data(), b.data()), m)) continue;
        if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
      }
  }
  return names;
}

// Matches the king numbers of bbDecodeIndex: 10 triangle squares need 3 segments of 4, 32
// pawn-case squares need 8; three pieces fit in one.
int bbSegmentCount(const BbMaterial& m) { return m.pieces == 3 ? 1 : m.pawns ? 8 : 3; }

int bbIndexBits(const BbMaterial& m) {
  // Six bits per other piece, six for the other king, the rest for the reference king: 16 = 6+6+4
  // (up to 15), 17 = 6+6+5 (up to 31), 20 = 2*6+6+2, 26 = 3*6+6+2.
  return m.pieces == 3 ? (m.pawns ? 17 : 16) : m.pieces == 4 ? 20 : 26;
}

bool bbDecodeIndex(const BbMaterial& m, int segment, uint32_t index, bool blackReference,
                   BbSquares& out) {
  const int others = m.pieces - 2;
  // Below the kings: six bits per other piece, the last piece lowest.
  for (int i = others - 1; i >= 0; --i, index >>= 6) out.square[i] = uint8_t(index & 63);
  for (int i = others; i < BbOthersMax; ++i) out.square[i] = 0;
  uint8_t& reference = blackReference ? out.blackKing : out.whiteKing;
  (blackReference ? out.whiteKing : out.blackKing) = uint8_t(index & 63);
  const uint32_t king = (m.pieces == 3 ? 0 : 4 * uint32_t(segment)) + (index >> 6);
  if (m.pawns) {
    if (king >= 32) return false;
    // With pawns the reference king stands on files 0..3 of any rank: number 13 gives 8*3+1 = 25.
    reference = uint8_t(8 * (king / 4) + king % 4);
    return true;
  }
  // Numbers past the triangle are no position; the caller marks them don't-care.
  if (king >= 10) return false;
  reference = Triangle[king];
  return true;
}

bool loadBbTables(const BbMaterial& m, const std::string& tbDir, const TbGenerateReport& report,
                  BbTables& out, std::string& error) {
  initTbRecords();
  initTbIndex();
  int32_t counts[10] = {};  // White p n b r q, Black p n b r q
  for (int i = 0; i < m.pieces - 2; ++i) {
    const int code = m.codes[i], black = code > BlackKingCode;
    // letter 0..4 is q r b n p, so 4-letter gives p n b r q order: a white rook (code 3) counts at
    // [3], a black pawn (code 12) at [5].
    const int letter = code - (black ? BlackQueenCode : WhiteQueenCode);  // q r b n p
    ++counts[5 * black + 4 - letter];
  }
  // Zero means no record; the sign tells whether White is the record's first side.
  const int signedRecord = tbRecordOf(counts);
  if (signedRecord == 0) {
    error = m.name + ": no distance-to-mate record covers it";
    return false;
  }
  out.record = signedRecord > 0 ? signedRecord : -signedRecord;
  out.whiteFirst = signedRecord > 0;
  // Missing tables are generated first; a failure of either step ends the load.
  if (!tbFilesPresent(out.record, tbDir) && !generateTables(out.record, tbDir, report, error))
    return false;
  // A symmetric record reads one table, so bytes[1] stays empty.
  const int sides = tbRecord(out.record).flags & TbSymmetric ? 1 : 2;
  for (int side = 0; side < 2; ++side) out.bytes[side].clear();
  for (int side = 0; side < sides; ++side)
    if (!readTableFile(out.record, side, tbDir, out.bytes[side], error)) return false;
  return true;
}

int bbVerdict(const BbMaterial& m, const BbTables& t, bool whiteToMove, const BbSquares& s) {
  const int others = m.pieces - 2;
  // The record's order: the first-named side's king and pieces (q r b n p,
  // as the codes go), then the other's; seen with the first side's pawns
  // moving up.
  uint8_t half[2][1 + BbOthersMax];
  int size[2] = {1, 1};
  half[0][0] = s.whiteKing;
  half[1][0] = s.blackKing;
  for (int i = 0; i < others; ++i) {
    const int black = m.codes[i] > BlackKingCode;
    half[black][size[black]++] = s.square[i];
  }
  int first = t.whiteFirst ? 0 : 1;
  // Side to move relative to the record's first side.
  int side = whiteToMove == t.whiteFirst ? TbFirstToMove : TbSecondToMove;
  if ((tbRecord(t.record).flags & TbSymmetric) && side == TbSecondToMove) {
    first ^= 1;  // one table serves both sides: the side to move becomes the first
    side = TbFirstToMove;
  }
  // XOR 56 mirrors the ranks when Black is the first side, so e1 (4) becomes e8 (60).
  const uint8_t turn = first == 0 ? 0 : 56;
  uint8_t squares[TbPiecesMax];
  int n = 0;
  for (int h : {first, first ^ 1})
    for (int i = 0; i < size[h]; ++i) squares[n++] = uint8_t(half[h][i] ^ turn);
  // Placements the tables call illegal become don't-care rather than errors.
  if (!tbLegalPlacement(t.record, side, squares, TbNoEnPassant)) return BitbaseDontCare;
  const uint64_t index = tbIndex(t.record, side, squares, TbNoEnPassant);
  // -1 tells bbSegmentValues the tables hold no value, which it reports as an error.
  if (index >= t.bytes[side].size()) return -1;
  const int8_t stored = int8_t(t.bytes[side][size_t(index)]);
  if (stored == TbByteUnavailable) return -1;
  // Only the sign of the stored distance is kept.
  return stored > 0 ? BitbaseWin : stored < 0 ? BitbaseLoss : BitbaseDraw;
}

bool bbSegmentValues(const BbMaterial& m, const BbTables& t, bool whiteToMove, int segment,
                     bool blackReference, std::vector<uint8_t>& values, std::string& error) {
  // One value per index of the full bit range, 2^20 for four pieces.
  const uint32_t size = uint32_t(1) << bbIndexBits(m);
  values.resize(size);
  BbSquares s;
  for (uint32_t index = 0; index < size; ++index) {
    if (!bbDecodeIndex(m, segment, index, blackReference, s) ||
        !readerAsks(m, segment, index, s, blackReference)) {
      values[index] = BitbaseDontCare;
      continue;
    }
    const int v = bbVerdict(m, t, whiteToMove, s);
    if (v < 0) {
      error = bbEntryName(m, whiteToMove, segment, blackReference) +
              ": the tables hold no value for index " +
              std::to_string(index);
      return false;
    }
    values[index] = uint8_t(v);
  }
  return true;
}

std::string bbEntryName(const BbMaterial& m, bool whiteToMove, int segment, bool blackReference) {
  return m.name + (whiteToMove ? ".wtm" : ".btm") + std::to_string(segment) +
         (blackReference ? "b" : "w");
}

bool generateBitbase(const BbMaterial& m, const std::string& dir, const std::string& tbDir,
                     BbSides sides, const BbGenerateReport& report, BbGenerated& out,
                     std::string& error) {
  out = BbGenerated{};
  BbTables tables;
  if (!loadBbTables(m, tbDir, report.tables, tables, error)) return false;
  const int bits = bbIndexBits(m);
  std::vector<TbeEntry> entries[2];  // Black, White to move
  uint64_t bytes[2] = {};
  std::vector<uint8_t> values;
  for (const bool whiteToMove : {true, false}) {
    // Which king indexes best differs from one material and side to the
    // next; both are tried.
    for (const bool blackReference : {false, true}) {
      std::vector<TbeEntry> built;
      uint64_t sum = 0;
      for (int segment = 0; segment < bbSegmentCount(m); ++segment) {
        if (!bbSegmentValues(m, tables, whiteToMove, segment, blackReference, values, error))
          return false;
        // Verdicts are counted on the white-reference pass only, so the two passes are not counted
        // twice.
        if (!blackReference)
          for (const uint8_t v : values)
            if (v != BitbaseDontCare) ++out.verdicts[v];
        TbeEntry entry{bbEntryName(m, whiteToMove, segment, blackReference),
                       buildSmallDiagram(values.data(), bits)};
        sum += segmentBytes(entry.segment);
        if (report.segment) report.segment(report.context, entry.name, segmentBytes(entry.segment));
        built.push_back(std::move(entry));
      }
      // The white reference is kept first; the black one replaces it only when strictly smaller.
      if (!blackReference || sum < bytes[whiteToMove]) {
        entries[whiteToMove] = std::move(built);
        bytes[whiteToMove] = sum;
        out.blackReference[whiteToMove] = blackReference;
      }
    }
  }
  // With one side wanted, the smaller one is kept, White to move (1) on a tie; Both keeps both.
  for (const int side : {0, 1})
    out.side[side] = sides == BbSides::Both || bytes[side] < bytes[side ^ 1] ||
                     (bytes[side] == bytes[side ^ 1] && side == 1);
  std::vector<TbeEntry> all;
  // White to move's entries go first in the file.
  for (const int side : {1, 0})
    if (out.side[side])
      for (TbeEntry& e : entries[side]) all.push_back(std::move(e));
  const std::string file = tbeFileBytes(all);
  // An empty result from tbeFileBytes is taken as failure.
  if (file.empty()) {
    error = m.name + ": the file cannot be put together";
    return false;
  }
  return writeFileReplacing(joinPath(dir, m.name + ".tbe"), file, error);
}

bool writeBasesList(const std::string& dir, std::string& error) {
  std::string text;
  // bases.ini is rewritten with one .tbe file name per line, in the order filesEndingIn returns
  // them.
  for (const std::string& name : filesEndingIn(dir, ".tbe")) text += name + "\n";
  return writeFileReplacing(joinPath(dir, "bases.ini"), text, error);
}
