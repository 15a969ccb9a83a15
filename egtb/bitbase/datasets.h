// The loaded bitbases: up to 512 datasets, one per material, each with the
// segments of both sides to move, and the functions that load, look up and
// probe them. Probes allocate nothing and never touch a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "egtb/bitbase/bbindex.h"
#include "egtb/bitbase/segment.h"

constexpr int BitbaseDatasetSlots = 512;
constexpr int BitbaseSegmentNumberMax = 63;  // larger numbers are refused
constexpr int BitbaseNamePiecesMax = 8;      // letters of a material name

struct BitbasePart {
  BitbaseSegment segment;  // no levels: missing
  uint8_t blackReference;  // the segment is indexed from Black's king
};

struct BitbaseDataset {
  uint32_t key;
  int32_t pieces;  // kings included
  bool pawns;
  std::vector<BitbasePart> parts[2];  // [0] White to move, [1] Black; by segment number
};

// Loads every entry of a bitbase file (magic and version checked, the
// checksum not), adding or replacing segments. 1 when the file was read,
// 0 when it could not be opened or its bytes are not a bitbase file (then
// nothing of it is used). A segment whose diagram is not sound is left empty.
int32_t LoadDataset(const char* fileName);
int32_t loadDatasetBytes(const uint8_t* bytes, size_t size);
void UnloadAll();
// 0 sound, 1 cannot be opened or not version 1, 2 wrong magic, 3 wrong checksum.
int32_t GetChecksumCond(const char* fileName);
// The longest material name loaded (kings included), 0 when none.
int32_t GetMaxNumberOfPiecesLoaded();
// Bytes held by the manager and every dataset.
int64_t GetMemoryConsumption();

// Nonzero when a dataset of the kings and these pieces (bitbase codes, 0
// for none) is loaded, whichever colour is the stronger.
int32_t Exists3(int32_t c1);
int32_t Exists4(int32_t c1, int32_t c2);
int32_t Exists5(int32_t c1, int32_t c2, int32_t c3);
int32_t Exists6(int32_t c1, int32_t c2, int32_t c3, int32_t c4);

// 0 the side to move wins, 1 draw, 2 the side to move loses, -1 no answer.
// Squares 0..63; ep is the en-passant target or 0; pairs with code 0 are
// no piece. A position whose en-passant capture can be made, or whose side
// to move has no segment loaded, is answered from the positions after each
// legal move.
int32_t Probe3(int32_t whiteKing, int32_t blackKing, int32_t whiteToMove, int32_t ep,
               int32_t c1, int32_t s1);
int32_t Probe4(int32_t whiteKing, int32_t blackKing, int32_t whiteToMove, int32_t ep,
               int32_t c1, int32_t s1, int32_t c2, int32_t s2);
int32_t Probe5(int32_t whiteKing, int32_t blackKing, int32_t whiteToMove, int32_t ep,
               int32_t c1, int32_t s1, int32_t c2, int32_t s2, int32_t c3, int32_t s3);
int32_t Probe6(int32_t whiteKing, int32_t blackKing, int32_t whiteToMove, int32_t ep,
               int32_t c1, int32_t s1, int32_t c2, int32_t s2, int32_t c3, int32_t s3,
               int32_t c4, int32_t s4);

// The dataset of a material key, null when none is loaded.
const BitbaseDataset* findDataset(uint32_t key);
