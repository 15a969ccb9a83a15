// Loading a set of bitbases from what the path option names: one ".tbe"
// file, a ".ini" list of files, or a folder of ".tbe" files. What it has to
// say comes out line by line through a callback; the caller prints it.
#pragma once

#include <cstdint>

using BitbaseSay = void (*)(const char* line, void* context);

constexpr int BitbaseListLineMax = 256;  // longer lines in a list are refused

// Unloads what was loaded, then loads the set: "loading quenwaldbase F" or
// "error in quenwaldbase F" for each file, and at the end "quenwaldbases
// with N pieces found (M MB)". "\" counts as a folder separator. Returns
// the largest number of pieces loaded.
int32_t loadBitbaseSet(const char* path, BitbaseSay say, void* context);
