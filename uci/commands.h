// The command loop's handler: one line in, dispatched on its first word.
#pragma once

#include <string>

// Reads one line from standard input, blocking, and handles it. At the end
// of input or on a read error the engine shuts down and the process exits
// with status 255, printing nothing.
void handleCommand();

// Handles one command line whose line feed is already gone.
void executeLine(std::string line);
