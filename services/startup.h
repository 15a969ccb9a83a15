// What every mode needs before its first search, and its release.
#pragma once

#include <string>

// Sets up everything the first command may need; prints nothing. False
// when the hash tables cannot be had.
bool initEngine();
// Releases what initEngine and the searches took.
void shutdownEngine();

// Acts on a changed "NalimovPath" or "NalimovCache": closes the tables and
// opens them again from the new settings. Returns what the user should hear
// about them (empty when nothing changed or nothing is worth saying).
std::string applyTablebaseSettings();
