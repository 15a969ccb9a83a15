// Distance-to-mate table files made by retrograde analysis, in the layout
// of tbindex.h: one byte per index of each side table, records of up to
// five pieces.
//
// Stored bytes, for the side to move: 127 - n when it mates on its n-th
// move; m - 127 when it loses, m = 1 when mated now and otherwise one more
// than the longest mate its moves leave the opponent; 0 for a draw; 127
// where the index holds no legal position.
#pragma once

#include <cstdint>
#include <string>

constexpr int TbGeneratedPiecesMax = 5;
constexpr int8_t TbByteDraw = 0;
constexpr int8_t TbByteUnavailable = 127;

struct TbTableSummary {
  int record;
  int side;            // TbFirstToMove or TbSecondToMove
  uint64_t positions;  // indices holding a legal position
  uint64_t wins, draws, losses;
  int longestMate;  // moves of the longest win, 0 when there is none
};

// What the generator tells while it works; every member may be null.
struct TbGenerateReport {
  // A record the current one captures or promotes into has no files in the
  // folder and is made first.
  void (*dependency)(void* context, int record);
  // `pass` 0 counts moves; pass k > 0 settles the positions k - 1 plies
  // from mate. Called when the percentage changes.
  void (*progress)(void* context, int record, int pass, int percent);
  // One side table was written.
  void (*written)(void* context, const TbTableSummary& summary);
  void* context;
};

// "kqkr.nbw" (first-named side to move) or "kqkr.nbb".
std::string tbFileName(int record, int side);

// Whether `directory` holds every side table file of `record` at its size,
// plain or compressed (NAME.nbw.emd).
bool tbFilesPresent(int record, const std::string& directory);

// Writes the side tables of `record` into `directory` (NAME.nbw, and
// NAME.nbb unless both sides have the same material; with `compress`
// NAME.nbw.emd and NAME.nbb.emd), each through a temporary file renamed
// over the final name, removing the other form. Records its captures and
// promotions lead into are made first when their files are missing. False
// with a reason in `error`: a record of more than five pieces, a distance
// too long for a byte, a folder that cannot be written.
bool generateTables(int record, const std::string& directory, const TbGenerateReport& report,
                    std::string& error, bool compress = false);

// Reads a side table file whole (plain, else compressed), checking its
// size against the record's.
bool readTableFile(int record, int side, const std::string& directory, std::string& bytes,
                   std::string& error);
