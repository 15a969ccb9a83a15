#include "platform/folders.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

std::string nativePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string executableFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || size_t(n) >= sizeof buffer) return "";
  const std::string path(buffer, size_t(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

std::string findDataFile(const std::string& path) {
  const std::string native = nativePath(path);
  if (native.empty()) return "";
  struct stat st;
  if (stat(native.c_str(), &st) == 0) return native;
  const std::string bin = executableFolder();
  if (native[0] == '/' || bin.empty()) return "";
  for (const std::string& candidate : {bin + native, bin + "../share/quenwald/" + native}) {
    if (stat(candidate.c_str(), &st) == 0)
      return std::filesystem::path(candidate).lexically_normal().string();
  }
  return "";
}

std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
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
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(dir);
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
