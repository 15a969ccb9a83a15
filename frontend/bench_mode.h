// "quenwald bench [DEPTH]": fixed positions searched to a fixed depth with
// fresh tables; the total node count signs the search's behaviour.
#pragma once

#include <span>

// The fixed positions, as FEN.
std::span<const char* const> benchPositions();

int runBench(int argc, const char* const* args);
