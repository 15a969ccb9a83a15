// Paths as users write them, and the files of a folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The path with every "\" turned into "/", so that paths written for
// Windows ("quenwaldbases\bases.ini") name the same files here.
std::string nativePath(const std::string& path);

// Where a file the engine ships with (book, bitbase list, table settings) is
// found: the path itself, that is the working folder, first; then, for a
// relative path, the binary's folder and the share/quenwald folder beside
// the binary's bin folder, as installed. Empty when none exists.
std::string findDataFile(const std::string& path);
// The same into `out` (size bytes), without allocating, for the search's
// book probe; false when nothing is found or the path does not fit.
bool findDataFile(const char* path, char* out, size_t size);

// Names (not paths) of the regular files in `folder` whose names end in
// `suffix` (letter case ignored), sorted by name; empty when the folder
// cannot be read.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix);

// The whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes);
