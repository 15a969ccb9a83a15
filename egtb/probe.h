// Database probes the search asks at its nodes. Until the bitbases are
// read, every position is "not covered" by them.
#pragma once

#include <cstdint>

struct Position;
struct PlyState;

constexpr int32_t DatabaseNotCovered = 30001;

// The tables' distance for the side to move: +s mates in s moves, -s is
// mated in s (1: mated now), 0 draw. False when no table covers it.
bool probeTablebaseDistance(const Position& pos, const PlyState& ps, int32_t& s);

// Distance-to-mate tablebases: a score for the side to move, or 30001.
// A win in s moves scores 2 * (15000 - s) + 1, a loss in s moves
// 2 * (-15001 + s), a draw 0.
int32_t probeTablebases(const Position& pos, const PlyState& ps);
// Win/draw/loss bitbases: a score for the side to move, or 30001.
inline int32_t probeBitbases(const Position&, const PlyState&) { return DatabaseNotCovered; }
