// Paths as users write them, and the files of a folder.
#pragma once

#include <string>
#include <vector>

// The path with every "\" turned into "/", so that paths written for
// Windows ("quenwaldbases\bases.ini") name the same files here.
std::string nativePath(const std::string& path);

// Names (not paths) of the regular files in `folder` whose names end in
// `suffix` (letter case ignored), sorted by name; empty when the folder
// cannot be read.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix);

// The whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes);
