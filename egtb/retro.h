// Distance-to-mate tables computed in memory by retrograde analysis, for
// small materials such as "kqk", "kpk" or "kqkr". Only values: how they
// are laid out on disk is left to whoever writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- constants

constexpr int RetroPiecesMax = 4;

// Values for the side to move:
//   +N  it mates on its N-th move (mate in 1 = 1)
//   -N  it is mated, the opponent mating on its N-th move
//    0  draw (stalemate, no mating material, or neither side can force mate)
// A position already checkmated reads RetroMated; a placement that cannot
// arise (two pieces on a square, kings side by side, the side not to move
// in check, a pawn on rank 1 or 8) reads RetroIllegal.
constexpr int32_t RetroDraw = 0;
constexpr int32_t RetroMated = -32767;
constexpr int32_t RetroIllegal = -32768;

// ------------------------------------------------------------------ records

// One material. White has the first half of the name, Black the second,
// each half a king and then its pieces in the order q r b n p
// ("kqkr", "kbnk"). Entry i of `pieces` is the code of the i-th letter.
// Index: side to move, then the square (0..63) of every piece in name
// order, the last piece varying fastest. Every combination has an entry.
struct RetroTable {
  std::string name;
  int pieceCount = 0;
  uint8_t pieces[RetroPiecesMax] = {};
  std::vector<int16_t> values;  // one per index, in the encoding above
};

// --------------------------------------------------------------- operations

// Number of entries of a table with `pieceCount` pieces: 2 * 64^pieceCount.
uint32_t retroTableSize(int pieceCount);

// Computes `name` into `out`. Tables it captures or promotes into are
// computed first unless `known` already holds them; those computed on the
// way are appended to `known` (not `out` itself). False with a reason
// in `error` for a name that is not a material of 3 or 4 pieces in the
// order above, or with pawns on both sides.
bool generateTable(std::string_view name, RetroTable& out, std::string& error,
                   std::vector<RetroTable>* known = nullptr);

// The value of a position: `squares` holds the square (1..64, a1 = 1) of
// every piece in name order; `sideToMove` is White (0) or Black (1).
int32_t retroValue(const RetroTable& table, int sideToMove, const uint8_t* squares);
