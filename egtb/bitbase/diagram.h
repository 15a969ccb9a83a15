// Building a segment from a verdict per index: the bottom-up reduction into
// a layered decision diagram, and the choice of the bit order that keeps
// the diagram small.
//
// Values are one byte per index: a verdict (BitbaseWin, BitbaseDraw,
// BitbaseLoss) or BitbaseDontCare for an index no probe asks. A pair with
// one don't-care half takes the other half; a part that is don't-care
// throughout stays so until a pair gives it a value.
#pragma once

#include <cstdint>

#include "egtb/bitbase/segment.h"

constexpr uint8_t BitbaseDontCare = 3;
constexpr int BitbaseDiagramBitsMax = 28;  // 2^bits values in memory

// The segment of `values` (2^bits bytes, 1 <= bits <= BitbaseDiagramBitsMax)
// under `permutation` (index bit i tested at level permutation[i]; entries
// 0..bits-1 a permutation of 0..bits-1, the rest i).
BitbaseSegment buildDiagram(const uint8_t* values, int bits, const uint8_t* permutation);

// The permutation that leaves every bit in place.
void identityPermutation(uint8_t* permutation);

// Bytes the segment takes in a file, its entry name aside.
uint64_t segmentBytes(const BitbaseSegment& segment);

// A bit order for `values`: from three starting orders (grown from the
// bottom, each level taking the index bit that leaves the fewest nodes on
// it; the index bits reversed; and reversed with like bits of the squares
// side by side), each sifted (every bit moved to the level where the
// diagram comes out smallest) for up to three rounds while a round still
// gains, the smallest kept. Some 10 * bits passes over the values.
void chooseOrder(const uint8_t* values, int bits, uint8_t* permutation);

// The smaller of the diagrams under the chosen order and under the
// identity (the identity on a tie).
BitbaseSegment buildSmallDiagram(const uint8_t* values, int bits);
