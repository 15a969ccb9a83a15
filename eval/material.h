// The material table: per combination of material an imbalance score, a
// scale factor and flags, computed on a miss and kept across searches.
#pragma once

#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr int MaterialTableSize = 4096;  // a power of two
constexpr uint32_t MaterialKeyNone = 0xFFFFFFFFu;  // no signature pair makes it

// MaterialEntry::flags
constexpr uint8_t MaterialWhiteExchange = 1;  // White has the exchange, counts otherwise equal
constexpr uint8_t MaterialBlackExchange = 2;
constexpr uint8_t MaterialEqualPieces = 4;    // equal counts of minor and major pieces

// ------------------------------------------------------------------ records

// Layout (8 bytes): key u32 (white signature * 65536 + black signature),
// value i16 (White's view), scale i8 (percent, 0 = none), flags u8.
struct MaterialEntry {
  uint32_t key = MaterialKeyNone;
  int16_t value = 0;
  int8_t scale = 0;
  uint8_t flags = 0;
};
static_assert(sizeof(MaterialEntry) == 8);

// ------------------------------------------------------------------ globals

extern MaterialEntry materialTable[MaterialTableSize];  // material.cpp

// ---------------------------------------------------------------- functions

uint32_t materialKey(const PlyState& ply);
int materialIndex(const PlyState& ply);
// Fills the entry for this ply's material from scratch.
void evaluateMaterial(const PlyState& ply, MaterialEntry& entry);
// The entry for this ply, recomputed when its key differs.
const MaterialEntry& probeMaterial(const PlyState& ply);
void clearMaterialTable();
// Entries depend on bishopPairValue and the root pawn counts: empties the
// table when they differ from those its entries were made with.
void refreshMaterialTable();

// A further factor f (percent) combined into the scale s (0 = none).
int32_t scaleCombine(int32_t s, int32_t f);
