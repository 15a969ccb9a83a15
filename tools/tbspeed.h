// "quenwald tb speed [--dir DIR]": how fast the tables answer.
#pragma once

#include <string>

#include "tools/args.h"

// Probes per second over random legal positions of every table in `dir`,
// with a cold block cache and with a warm one. 0, or 1 when there are no
// tables, 2 on extra arguments.
int runTbSpeed(const ToolArgs& args, const std::string& dir);
