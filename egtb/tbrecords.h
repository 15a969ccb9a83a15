// The endgames the distance-to-mate tables cover: 441 records (0 is the
// empty placeholder "kk"), one per material with the stronger side named
// first, and the lookup from piece counts to a record.
#pragma once

#include <cstdint>

constexpr int TbRecordCount = 441;
constexpr int TbPiecesMax = 6;  // kings included

enum TbRecordFlag : uint8_t {
  TbSymmetric = 1,  // both sides have the same material: one file serves both
  TbTwoByte = 2,    // entries are 16-bit, little-endian
  TbSplit = 4,      // each side table is cut into files of at most 2^31 bytes
};

// Kinds in the order of the count arrays; the king is group 0.
enum TbKind : uint8_t { TbKingKind = 0, TbPawn = 1, TbKnight, TbBishop, TbRook, TbQueen };

// Which side is to move in a side table: the side named first or second.
enum TbSide : uint8_t { TbFirstToMove = 0, TbSecondToMove = 1 };

struct TbRecord {
  char name[8];          // "kqkr": king and pieces (q r b n p order) of each side
  uint8_t flags;         // TbRecordFlag bits
  uint8_t pieceCount;    // kings included
  uint8_t counts[10];    // first side p n b r q, then second side p n b r q
  uint64_t size[2];      // positions of each side table (largest index + 1)
};

// Builds the list and the material lookup (idempotent, not thread-safe:
// call once before threads probe). Sizes and TbSplit come with
// initTbIndex, which works them out from the index layout.
void initTbRecords();

const TbRecord& tbRecord(int number);

// Stores the sizes of both side tables and sets TbSplit from them (for
// initTbIndex).
void setTbRecordSizes(int number, uint64_t firstToMove, uint64_t secondToMove);

// The record of ten counts (white p n b r q, black p n b r q): its number,
// negative when the record names Black's material first (colours
// exchanged), 0 when no record covers it.
int tbRecordOf(const int32_t* counts);

// The record named `name` ("kqkr"), or 0.
int tbRecordByName(const char* name);
