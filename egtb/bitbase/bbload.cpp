/*
 * Loads a whole bitbase set in place of the current one. The path is used as findDataFile finds
 * it, or as given when that finds nothing. It is then read as one .tbe file, a .ini list, or a
 * folder of .tbe files. Each file is loaded only when its checksum condition is sound, and every
 * file and the final count are told through the callback.
 */
#include "egtb/bitbase/bbload.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "egtb/bitbase/datasets.h"
#include "egtb/bitbase/tbefile.h"
#include "platform/folders.h"

namespace {

void say(BitbaseSay out, void* context, const std::string& line) {
  if (out) out(line.c_str(), context);
}

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  // Case-insensitive, and the name must be longer than the suffix itself.
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

void loadFile(const std::string& path, BitbaseSay out, void* context) {
  // Short-circuit: a file whose check fails is never loaded.
  const bool ok = GetChecksumCond(path.c_str()) == TbeSound && LoadDataset(path.c_str());
  say(out, context, (ok ? "loading quenwaldbase " : "error in quenwaldbase ") + path);
}

// The folder part of a path, up to and including its last separator.
std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

void loadList(const std::string& listPath, BitbaseSay out, void* context) {
  std::string text;
  if (!readWholeFile(listPath, text)) return;
  const std::string folder = folderOf(listPath);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Moves past the newline; a last line without one ends at the end of the text.
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > size_t(BitbaseListLineMax)) {
      say(out, context, "error in quenwaldbase " + line.substr(0, BitbaseListLineMax));
      continue;
    }
    // A bare name is a file beside the list.
    if (line.find_first_of("\\/") == std::string::npos) line = folder + line;
    loadFile(nativePath(line), out, context);
  }
}

}  // namespace

int32_t loadBitbaseSet(const char* path, BitbaseSay out, void* context) {
  UnloadAll();
  // A relative path missing from the working folder may be an installed set.
  const std::string asGiven = nativePath(path ? path : ""), found = findDataFile(asGiven);
  const std::string& native = found.empty() ? asGiven : found;
  if (endsWith(native, ".tbe") && native.size() > 4) {
    loadFile(native, out, context);
  } else if (endsWith(native, ".ini") && native.size() > 4) {
    loadList(native, out, context);
  } else if (!native.empty()) {
    // Accepts the folder with or without a trailing separator.
    const std::string folder = native.back() == '/' ? native : native + "/";
    for (const std::string& name : filesEndingIn(folder, ".tbe"))
      loadFile(folder + name, out, context);
  }
  // The megabytes below are truncated, not rounded.
  const int32_t pieces = GetMaxNumberOfPiecesLoaded();
  char line[96];
  std::snprintf(line, sizeof line, "quenwaldbases with %d pieces found (%d MB)", int(pieces),
                int(GetMemoryConsumption() / 1048576));
  say(out, context, line);
  return pieces;
}
