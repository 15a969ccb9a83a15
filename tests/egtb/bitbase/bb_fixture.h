// Small hand-made bitbase segments for the reader's tests: diagrams whose
// verdict is a constant or follows one bit of the permuted index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "egtb/bitbase/segment.h"
#include "egtb/bitbase/tbefile.h"

// Packs `entries` into the level at `width` bits each.
void packLevel(BitbaseLevel& level, uint32_t width, uint32_t threshold,
               const std::vector<uint32_t>& entries);

// `levels` levels, the identity permutation, every index answering `value`.
BitbaseSegment constantSegment(int levels, int value);
// The same, but the verdict is `ifClear` or `ifSet` by bit `bit` of the
// permuted index.
BitbaseSegment bitSegment(int levels, int bit, int ifClear, int ifSet);

// Writes bytes to a path.
void writeBytes(const std::string& path, const std::string& bytes);
