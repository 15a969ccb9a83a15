/*
 * Finds where a placement falls in a bitbase. normaliseColours swaps colours through
 * exchangeColours when Black holds more pieces, or as many of more value, and materialKey then
 * packs the piece counts into the key that picks the dataset. bitbaseSlot works on a copy:
 * orientCanonically turns it so that the chosen reference king lands in the indexed region. The
 * slot is then built from that king's number, the other king's square and the other pieces'
 * squares, sorted by code and then by square.
 */
#include "egtb/bitbase/bbindex.h"

namespace {

constexpr int32_t ValueOfCode[BitbaseCodeNb] = {0, 0, 10000, 1000, 100, 10, 1,
                                                0, 10000, 1000, 100, 10, 1};

// Position of a square in the pawnless king region a1 b1 c1 d1 b2 c2 d2 c3
// d3 d4, -1 outside it.
constexpr int8_t TriangleIndex[64] = {
    0,  1,  2,  3,  -1, -1, -1, -1,  //
    -1, 4,  5,  6,  -1, -1, -1, -1,  //
    -1, -1, 7,  8,  -1, -1, -1, -1,  //
    -1, -1, -1, 9,  -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,
};

// Mirrors in the a1-h8 diagonal by swapping file and rank: b1 (1) becomes a2 (8).
int transpose(int s) { return (s & 7) * 8 + (s >> 3); }

// One of the board's symmetries applied to every square of the placement.
enum Turn { MirrorFiles, MirrorRanks, Transpose };

int turned(Turn t, int s) {
  return t == MirrorFiles ? s ^ 7 : t == MirrorRanks ? s ^ 56 : transpose(s);
}

void turnBoard(BitbasePlacement& p, Turn t) {
  p.whiteKing = uint8_t(turned(t, p.whiteKing));
  p.blackKing = uint8_t(turned(t, p.blackKing));
  for (int i = 0; i < p.count && i < BitbaseExtraMax; ++i)
    p.square[i] = uint8_t(turned(t, p.square[i]));
  // Target 0 means none, so it is left alone; a1 is never a real target.
  if (p.ep) p.ep = uint8_t(turned(t, p.ep));
}

bool onDiagonal(int s) { return (s & 7) == (s >> 3); }

}  // namespace

void exchangeColours(BitbasePlacement& p) {
  const uint8_t king = p.whiteKing;
  // The kings trade places as well as ranks, so the old White king, mirrored, becomes Black's.
  p.whiteKing = uint8_t(p.blackKing ^ 56);
  p.blackKing = uint8_t(king ^ 56);
  p.whiteToMove ^= 1;
  if (p.ep) p.ep ^= 56;
  for (int i = 0; i < p.count; ++i) {
    p.square[i] ^= 56;
    if (isWhiteCode(p.code[i])) p.code[i] += BitbaseColourShift;
    else if (isBlackCode(p.code[i])) p.code[i] -= BitbaseColourShift;
  }
}

bool normaliseColours(BitbasePlacement& p) {
  int white = 0, black = 0;
  int32_t balance = 0;
  for (int i = 0; i < p.count; ++i) {
    const int c = p.code[i];
    if (isWhiteCode(c)) ++white, balance += ValueOfCode[c];
    else if (isBlackCode(c)) ++black, balance -= ValueOfCode[c];
  }
  // KRKN has one piece each and balance 1000 - 10 = 990, so it is kept; KNKR gives -990 and is
  // exchanged. Equal counts and equal value keep the colours.
  if (white > black || (white == black && balance >= 0)) return false;
  exchangeColours(p);
  return true;
}

uint32_t materialKeyOfCounts(const uint8_t* counts) {
  uint32_t key = 0;
  int shift = 0;
  // Ten codes, the queens to the pawns of both colours, Black's king skipped, three bits each: 30
  // bits. Only a count's low three bits are kept.
  for (int c = BbWhiteQueen; c < BitbaseCodeNb; ++c) {
    if (c == BbBlackKing) continue;
    key |= uint32_t(counts[c] & 7) << shift;
    shift += 3;
  }
  return key;
}

uint32_t materialKey(const BitbasePlacement& p) {
  uint8_t counts[BitbaseCodeNb] = {};
  for (int i = 0; i < p.count; ++i)
    if (p.code[i] < BitbaseCodeNb) ++counts[p.code[i]];
  return materialKeyOfCounts(counts);
}

bool hasPawns(const BitbasePlacement& p) {
  for (int i = 0; i < p.count; ++i)
    if (p.code[i] == BbWhitePawn || p.code[i] == BbBlackPawn) return true;
  return false;
}

void orientCanonically(BitbasePlacement& p, bool whiteReference) {
  // References, not copies: after each turn below they read the turned squares, which the later
  // tests rely on.
  const uint8_t& r = whiteReference ? p.whiteKing : p.blackKing;
  const uint8_t& o = whiteReference ? p.blackKing : p.whiteKing;
  if (hasPawns(p)) {
    // Pawns forbid mirroring ranks, so only files are mirrored: the king ends on files a to d.
    if ((r & 7) >= 4) turnBoard(p, MirrorFiles);
    return;
  }
  if (TriangleIndex[r] < 0) {
    if ((r & 7) >= 4) turnBoard(p, MirrorFiles);
    if ((r >> 3) >= 4) turnBoard(p, MirrorRanks);
    // Still outside means the a1-d4 quadrant above the diagonal; the transpose brings it into the
    // triangle.
    if (TriangleIndex[r] < 0) turnBoard(p, Transpose);  // a2 a3 b3 a4 b4 c4
  }
  // With the reference king on the diagonal, the other king is put on or below it: reference c3
  // and other king a5 (rank 4 > file 0) makes a5 into e1.
  if (onDiagonal(r) && (o >> 3) > (o & 7)) turnBoard(p, Transpose);
}

BitbaseSlot bitbaseSlot(const BitbasePlacement& placement, bool whiteReference) {
  // Bare kings and more than five pieces have no index.
  if (placement.count < 1 || placement.count + 2 > BitbaseIndexedPiecesMax) return {-1, 0};
  BitbasePlacement p = placement;
  orientCanonically(p, whiteReference);
  const int r = whiteReference ? p.whiteKing : p.blackKing;
  const uint32_t k = whiteReference ? p.blackKing : p.whiteKing;
  // K runs 0..31 with pawns (four per rank, files a-d) and 0..9 without.
  const uint32_t K = hasPawns(p) ? uint32_t(4 * (r >> 3) + (r & 7)) : uint32_t(TriangleIndex[r]);

  // The other pieces by code, like pieces by square.
  uint8_t order[BitbaseExtraMax];
  // Insertion sort of piece numbers, so that equal pieces give one index whatever their input
  // order.
  for (int i = 0; i < p.count; ++i) {
    int j = i;
    for (; j > 0; --j) {
      const int prev = order[j - 1];
      if (p.code[prev] < p.code[i] || (p.code[prev] == p.code[i] && p.square[prev] <= p.square[i]))
        break;
      order[j] = order[j - 1];
    }
    order[j] = uint8_t(i);
  }
  const uint32_t p1 = p.square[order[0]];
  // Segment 0 holds every K: with pawns, K 31, k 63 and p1 63 give 131071, seventeen bits.
  if (p.count == 1) return {0, (K * 64 + k) * 64 + p1};
  const uint32_t p2 = p.square[order[1]];
  // Four K values per segment, K % 4 going into the index: K 9 (d4), k 63, p1 and p2 0 give
  // segment 2, index (1*64+63)*4096 = 520192.
  if (p.count == 2) return {int32_t(K / 4), ((K % 4) * 64 + k) * 4096 + p1 * 64 + p2};
  const uint32_t p3 = p.square[order[2]];
  // The same split with 26 index bits: 2 for K, 6 for k and 6 for each piece.
  return {int32_t(K / 4), (((K % 4) * 64 + k) * 64 + p1) * 4096 + p2 * 64 + p3};
}
