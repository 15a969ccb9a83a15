// Database probes the search asks at its nodes. While no bitbases are
// loaded, every position is "not covered" by them.
#pragma once

#include <cstdint>

struct Position;
struct PlyState;

constexpr int32_t DatabaseNotCovered = 30001;
constexpr int32_t BitbaseWinScore = 28000;

// The tables' distance for the side to move: +s mates in s moves, -s is
// mated in s (1: mated now), 0 draw. False when no table covers it.
bool probeTablebaseDistance(const Position& pos, const PlyState& ps, int32_t& s);

// Distance-to-mate tablebases: a score for the side to move, or 30001.
// A win in s moves scores 2 * (15000 - s) + 1, a loss in s moves
// 2 * (-15001 + s), a draw 0.
int32_t probeTablebases(const Position& pos, const PlyState& ps);
// Win/draw/loss bitbases: 28000 when the side to move wins, 0 for a draw,
// -28000 when it loses, or 30001.
int32_t probeBitbases(const Position& pos, const PlyState& ps);
// Pieces (kings included) of the largest loaded bitbase, 0 when none.
int32_t bitbasePieceLimit();
