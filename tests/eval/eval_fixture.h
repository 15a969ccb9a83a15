// Set-up for evaluation tests: a prepared root from a FEN with the settings
// given, and the evaluation state reset so that tests do not see each other.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board/types.h"
#include "eval/settings.h"

// A square by its name, "e4".
constexpr int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Sets up the game and the search board from the FEN and prepares the
// evaluation with `settings`. Fails the test when the FEN is refused.
PlyState& setupEval(const std::string& fen, const EvalSettings& settings = EvalSettings{});

// Material, phase and signatures of a FEN's board (its first word) in a
// ply record of its own; nothing else is filled.
PlyState materialOf(const std::string& placement);

// The FEN of the same position with colours exchanged: ranks mirrored, case
// swapped, side to move, castling rights and en-passant square flipped.
std::string flipFen(const std::string& fen);

// Resets cache, extremes and contempt before each test.
class EvalTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The FEN of the search board's position at `ply` (move counters 0 1).
std::string fenOf(const Position& pos, const PlyState& ply);
