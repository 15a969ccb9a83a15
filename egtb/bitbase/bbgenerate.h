// Bitbase files made from the distance-to-mate tables: for every index of
// every segment of both sides to move the verdict (or don't-care where no
// position can stand), each segment's diagram built, and one file NAME.tbe
// per material written with all of them.
//
// An index names its position directly: the reference king's number K in
// the indexed region (a1-d1-d4 triangle without pawns, files a-d with
// them), the other king's square, then the other pieces' squares by
// bitbase code. The reference is White's king or Black's, one per side to
// move.
// Indexes the reader never forms (a position in another orientation, like
// pieces out of square order) are don't-care: the diagrams come out
// smaller, and the reader's orientation rules are the generator's too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "egtb/generate.h"

constexpr int BbGeneratedPiecesMin = 3;
constexpr int BbGeneratedPiecesMax = 5;
constexpr int BbOthersMax = BbGeneratedPiecesMax - 2;

// A dataset's material, White the stronger side.
struct BbMaterial {
  std::string name;  // "krpkr": "k", White's letters, "k", Black's, each q r b n p
  int pieces = 0;    // kings included
  bool pawns = false;
  uint8_t codes[BbOthersMax] = {};  // bitbase codes of p1, p2, p3, ascending
};

// The squares of the position an index stands for.
struct BbSquares {
  uint8_t whiteKing;
  uint8_t blackKing;
  uint8_t square[BbOthersMax];  // of codes[0..]
};

// What generation tells while it works; every member may be null.
struct BbGenerateReport {
  TbGenerateReport tables;  // distance-to-mate tables made on the way
  // One segment's diagram is built: its entry name and its bytes.
  void (*segment)(void* context, const std::string& entry, uint64_t bytes);
  void* context;
};

// The material named (letters in any order, colours either way round),
// normalised. False when the name is not "k...k..." of 3 to 5 pieces.
bool bbMaterialOf(const std::string& name, BbMaterial& out);

// The normalised names of every material of `pieces` pieces.
std::vector<std::string> bbMaterialNames(int pieces);

// Segments per side to move, and index bits (diagram levels) per segment.
int bbSegmentCount(const BbMaterial& m);
int bbIndexBits(const BbMaterial& m);

// The position an index of `segment` stands for; false when the reference
// king's number lies outside the region (those indexes are don't-care).
bool bbDecodeIndex(const BbMaterial& m, int segment, uint32_t index, bool blackReference,
                   BbSquares& out);

// The distance-to-mate tables of a material, read whole.
struct BbTables {
  int record = 0;
  bool whiteFirst = true;  // the record names White's material first
  std::string bytes[2];    // side tables; only [0] for a symmetric record
};

// Reads the material's tables from `tbDir`, generating them (and what
// they lead into) first when missing.
bool loadBbTables(const BbMaterial& m, const std::string& tbDir, const TbGenerateReport& report,
                  BbTables& out, std::string& error);

// The verdict of a position for the side to move (BitbaseWin, BitbaseDraw,
// BitbaseLoss), or BitbaseDontCare when no such position can occur: pieces
// on one square, a pawn on the first or last rank, kings side by side, the
// side not to move in check. -1 when the tables hold no value for it.
int bbVerdict(const BbMaterial& m, const BbTables& t, bool whiteToMove, const BbSquares& s);

// Values of one segment, 2^bbIndexBits bytes (verdicts and don't-cares);
// false when the tables miss a position's value.
bool bbSegmentValues(const BbMaterial& m, const BbTables& t, bool whiteToMove, int segment,
                     bool blackReference, std::vector<uint8_t>& values, std::string& error);

// "krpkr.wtm3w", "krpkr.btm3b": the entry name of a segment, its last
// letter the reference king.
std::string bbEntryName(const BbMaterial& m, bool whiteToMove, int segment, bool blackReference);

// Which sides to move a file holds: both, or only the one whose diagrams
// come out smaller. The reader answers a missing side from the positions
// after each move, about as many probes as there are moves, and its
// captures need the smaller materials' files loaded too.
enum class BbSides { Both, Smaller };

// What a file came to hold.
struct BbGenerated {
  bool side[2] = {};            // Black, White to move: segments written
  bool blackReference[2] = {};  // that side's segments indexed from Black's king
  uint64_t verdicts[3] = {};    // positions won, drawn, lost by the side to move (both sides)
};

// Writes DIR/NAME.tbe for the material (through a temporary file renamed
// over it), tables read from (or made in) `tbDir`. Each side's segments
// are built from either king and the smaller set kept.
bool generateBitbase(const BbMaterial& m, const std::string& dir, const std::string& tbDir,
                     BbSides sides, const BbGenerateReport& report, BbGenerated& out,
                     std::string& error);

// Writes DIR/bases.ini: every .tbe file in the folder, one name a line,
// sorted.
bool writeBasesList(const std::string& dir, std::string& error);
