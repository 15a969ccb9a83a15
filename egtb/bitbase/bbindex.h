// Where a position lives in a bitbase: its colours put so that White is the
// stronger side, the material key that finds the dataset, and the segment
// and index inside the dataset's segments of the side to move.
#pragma once

#include <cstdint>

// Piece codes of the bitbases; colour exchange adds or subtracts 6.
enum BitbaseCode : uint8_t {
  BbEmpty = 0,
  BbWhiteKing = 1, BbWhiteQueen, BbWhiteRook, BbWhiteBishop, BbWhiteKnight, BbWhitePawn,
  BbBlackKing = 7, BbBlackQueen, BbBlackRook, BbBlackBishop, BbBlackKnight, BbBlackPawn,
};
constexpr int BitbaseCodeNb = 13;
constexpr int BitbaseColourShift = 6;

// Pieces besides the kings that a probe can name.
constexpr int BitbaseExtraMax = 4;
// Pieces, kings included, that an index exists for.
constexpr int BitbaseIndexedPiecesMax = 5;

// A position as the bitbases see it. Squares 0 (a1) to 63 (h8).
struct BitbasePlacement {
  uint8_t whiteKing;
  uint8_t blackKing;
  uint8_t whiteToMove;  // 1 or 0
  uint8_t ep;           // en-passant target, 0 for none
  uint8_t count;        // pieces besides the kings
  uint8_t code[BitbaseExtraMax];
  uint8_t square[BitbaseExtraMax];
};

struct BitbaseSlot {
  int32_t segment;  // -1: no index for this position
  uint32_t index;
};

inline bool isWhiteCode(int code) { return code >= BbWhiteQueen && code <= BbWhitePawn; }
inline bool isBlackCode(int code) { return code >= BbBlackQueen && code <= BbBlackPawn; }

// Colours exchanged: codes swapped, board mirrored top to bottom, kings
// swapped, the other side to move.
void exchangeColours(BitbasePlacement& p);
// Exchanges colours when Black is the stronger side: more pieces, or as
// many and more value (queen 10000, rook 1000, bishop 100, knight 10, pawn
// 1). True when it did.
bool normaliseColours(BitbasePlacement& p);

// Material keys: three bits of count per piece code besides the kings, so
// counts of 0 to 7 each. Equal material, equal key, whatever the order.
constexpr int BitbaseKeyCountMax = 7;
uint32_t materialKeyOfCounts(const uint8_t* counts);  // counts by code, 13 entries
uint32_t materialKey(const BitbasePlacement& p);

bool hasPawns(const BitbasePlacement& p);

// Turns the board so that the reference king (White's or Black's) stands
// in the indexed region; with pawns only left and right.
void orientCanonically(BitbasePlacement& p, bool whiteReference);

// The segment and index of a placement for segments whose reference king
// is White's (true) or Black's. Segment -1 when no index exists (bare
// kings, more than five pieces).
BitbaseSlot bitbaseSlot(const BitbasePlacement& p, bool whiteReference);
