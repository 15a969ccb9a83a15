/*
 * Locates shipped data files and lists folders. findDataFile tries the path as given, then the
 * executable's folder and a share/quenwald folder derived from it, both worked out once from
 * /proc/self/exe by dataFolders; existsAt builds each candidate in the caller's buffer, so the
 * char* overload allocates nothing. Backslashes become slashes throughout.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string nativePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

namespace {

// The binary's folder and the installed data folder beside its bin folder,
// each ending in "/", found once; empty when the system does not tell.
struct DataFolders {
  char binary[2048];
  char share[2048 + 32];
};

const DataFolders& dataFolders() {
  // A function-local static: filled on the first call only, with initialisation the language makes
  // thread-safe.
  static const DataFolders folders = [] {
    DataFolders f{};
    char exe[sizeof f.binary];
    // readlink writes no terminating zero, so one byte is held back for the one written below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return f;
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (!slash) return f;
    // Cutting after the last slash keeps the folder with its slash, e.g. /usr/local/bin/prog gives
    // /usr/local/bin/ and later /usr/local/share/quenwald/.
    slash[1] = '\0';
    std::strcpy(f.binary, exe);
    // The parent of the bin folder: /usr/local/bin/ gives /usr/local/.
    slash[0] = '\0';
    char* up = std::strrchr(exe, '/');
    if (up) {
      up[1] = '\0';
      std::snprintf(f.share, sizeof f.share, "%sshare/quenwald/", exe);
    }
    return f;
  }();
  return folders;
}

// folder + path into out, with "\" turned into "/"; true when it fits and
// something exists there.
bool existsAt(const char* folder, const char* path, char* out, size_t size) {
  const int n = std::snprintf(out, size, "%s%s", folder, path);
  // snprintf returns the length it wanted, so n >= size means the path was clipped and is never
  // looked up.
  if (n < 0 || size_t(n) >= size) return false;
  std::replace(out, out + n, '\\', '/');
  struct stat st;
  return stat(out, &st) == 0;
}

}  // namespace

bool findDataFile(const char* path, char* out, size_t size) {
  if (!*path) return false;
  if (existsAt("", path, out, size)) return true;
  const DataFolders& f = dataFolders();
  // out holds the path as written; an absolute path is searched nowhere else, and without a binary
  // folder there is nowhere else to look.
  if (out[0] == '/' || !f.binary[0]) return false;
  return existsAt(f.binary, path, out, size) || (f.share[0] && existsAt(f.share, path, out, size));
}

std::string findDataFile(const std::string& path) {
  char found[4096];
  // Paths needing 4096 bytes or more come back empty.
  return findDataFile(path.c_str(), found, sizeof found) ? std::string(found) : std::string();
}

std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  // An empty folder name means the working folder.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < suffix.size() ||
        strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) != 0)
      continue;
    const std::string path = folder.empty() || folder.back() == '/' ? folder + name
                                                                    : folder + "/" + name;
    struct stat st;
    // stat follows links, so a link to a regular file is listed while folders and devices are not.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(dir);
  // Sorting makes the order independent of readdir, which promises none.
  std::sort(names.begin(), names.end());
  return names;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}
