// Pawn structure: the pawn hash entry (everything that depends on the pawns
// alone, cached by pawn key) and the per-node pawn terms that need the
// attack table.
#pragma once

#include <cstdint>

#include "board/position.h"

struct EvalInfo;

// ---------------------------------------------------------------- constants

// PawnEntry::flags
constexpr uint16_t PawnLockedWhiteQueenside = 0x01;  // White cannot open the a- and b-files
constexpr uint16_t PawnLockedBlackQueenside = 0x02;
constexpr uint16_t PawnLockedWhiteKingside = 0x04;   // g- and h-files
constexpr uint16_t PawnLockedBlackKingside = 0x08;
constexpr uint16_t PawnWhitePasserFar = 0x10;        // a white passer on rank 6 or 7
constexpr uint16_t PawnBlackPasserFar = 0x20;        // a black passer on rank 3 or 2
constexpr uint16_t PawnOpenCentre = 0x40;
constexpr uint16_t PawnClosedCentre = 0x80;
constexpr uint16_t PawnFortress = 0x100;             // the pawn chain keeps the kings apart

// PawnEntry::key while the entry is being built. A board without pawns has
// this key too; the stamp, never valid while building, keeps them apart.
constexpr uint32_t PawnKeyBuilding = 1;

constexpr int PawnHashMinEntries = 1024;     // powers of two
constexpr int PawnHashMaxEntries = 1 << 16;

// ------------------------------------------------------------------ records

// Files are indexed 1..8 (a..h), 0 and 9 are empty borders. Bitboards have
// bit s-1 for square s. Scores are in White's view.
struct PawnEntry {
  uint32_t key;                   // pawnKey[1]
  uint32_t stamp;                 // low half of the pawnStamp it was built under, plus a valid bit
  int8_t filePawns[10];           // both colours
  int8_t colorFilePawns[ColorNb][10];
  int8_t rearmost[ColorNb][10];   // White: lowest rank (9 = none); Black: highest (0 = none)
  int8_t onColour[ColorNb][2];    // pawns on light (0) and dark (1) squares
  int8_t blocked[ColorNb][2];     // blocked by an enemy pawn directly in front, by square colour
  int8_t nonPassedOnColour[ColorNb][2];
  int8_t count[ColorNb];
  uint64_t passed[ColorNb];
  uint64_t weak[ColorNb];
  uint64_t backward[ColorNb];
  uint64_t pawnAttacks[ColorNb];  // squares attacked by the colour's pawns
  uint64_t outposts[ColorNb];
  uint64_t kingRegion[ColorNb];
  int16_t pawnScore;
  int16_t pawnEndingScore;        // added in pawn endings
  int16_t endingCorrection;       // added when captures made the node an ending
  uint16_t flags;
  int8_t rookTermWhite;           // added when White has a rook
  int8_t rookTermBlack;           // added when Black has a rook
  int8_t bishopPairTermWhite;     // added when White has two or more bishops
  int8_t bishopPairTermBlack;
  int8_t averageFile;             // 1..8, 0 without pawns
  int8_t openFiles;               // files without any pawn
  int8_t isolatedCount[ColorNb];
  int8_t fewPawnsTerm;
  int8_t spanScale;               // percent, 0 = none
  int8_t keySquare;               // 0 = none
};

// ---------------------------------------------------------------- functions

// Memory: `entries` is rounded down to a power of two within the limits
// above; the table is emptied. Called when the hash memory is set up.
void setPawnHashSize(int entries);
int pawnHashSize();
void clearPawnHash();

// The entry of this ply's pawn key, rebuilt by evaluatePawns when its key
// or stamp differs.
const PawnEntry& probePawnHash(const Position& pos, const PlyState& ply);
// Fills `entry` from scratch for the pawns of pos (read the ply for keys).
void evaluatePawns(const Position& pos, const PlyState& ply, PawnEntry& entry);
// The cached entry for a pawn key, or null; for the search's razoring rule.
const PawnEntry* findPawnEntry(const PlyState& ply);

// The per-node terms of one pawn (weak, backward, hanging), its owner's view.
int32_t evaluatePawnTerms(const EvalInfo& info, int color, int sq);
// The bishop-colour term for a side with exactly one bishop, its owner's view.
int32_t evaluateBishopColour(const EvalInfo& info, int color);
