// The folders are layers: a file includes only its own folder and folders
// below it, and no two files include each other, directly or round a loop.
// Read from the checkout itself, so a new include that breaks the picture in
// ARCHITECTURE.md fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Top to bottom; a higher number may include a lower one.
const std::map<std::string, int> LayerOf = {
    {"uci", 10},     {"tools", 9}, {"search", 8}, {"services", 7}, {"book", 6},
    {"hash", 5},     {"eval", 4},  {"egtb", 3},   {"board", 2},    {"platform", 1},
};

// File (path from the root, extension kept) to the project files it includes.
using IncludeMap = std::map<std::string, std::vector<std::string>>;

std::string folderOf(const std::string& path) { return path.substr(0, path.find('/')); }
// a.h and a.cpp are one unit: they describe and build one thing.
std::string unitOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

IncludeMap readTree(const fs::path& root) {
  IncludeMap map;
  for (const auto& [folder, layer] : LayerOf) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string path = fs::relative(entry.path(), root).generic_string();
      std::vector<std::string>& includes = map[path];
      std::ifstream in(entry.path());
      std::string line;
      const std::string mark = "#include \"";
      while (std::getline(in, line))
        if (line.rfind(mark, 0) == 0)
          includes.push_back(line.substr(mark.size(), line.find('"', mark.size()) - mark.size()));
    }
  }
  return map;
}

// "file -> include" for every include into an unknown folder or a higher layer.
std::vector<std::string> upwardIncludes(const IncludeMap& map) {
  std::vector<std::string> found;
  for (const auto& [file, includes] : map)
    for (const std::string& inc : includes) {
      const auto from = LayerOf.find(folderOf(file)), to = LayerOf.find(folderOf(inc));
      if (to == LayerOf.end() || (from->first != to->first && to->second >= from->second))
        found.push_back(file + " -> " + inc);
    }
  return found;
}

// One loop of units that include each other, as "a -> b -> a"; empty if none.
std::string findCircle(const IncludeMap& map) {
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& [file, includes] : map)
    for (const std::string& inc : includes)
      if (unitOf(inc) != unitOf(file)) edges[unitOf(file)].insert(unitOf(inc));
  std::map<std::string, int> state;  // 1 on the current path, 2 done
  std::vector<std::string> path;
  std::string circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& u) {
    state[u] = 1;
    path.push_back(u);
    for (const std::string& v : edges[u]) {
      if (state[v] == 1) {
        auto at = std::find(path.begin(), path.end(), v);
        for (; at != path.end(); ++at) circle += *at + " -> ";
        circle += v;
        return true;
      }
      if (state[v] == 0 && visit(v)) return true;
    }
    path.pop_back();
    state[u] = 2;
    return false;
  };
  for (const auto& [unit, targets] : edges)
    if (state[unit] == 0 && visit(unit)) break;
  return circle;
}

TEST(Layers, TheCheckerSeesAnUpwardIncludeAndACircle) {
  const IncludeMap broken = {
      {"board/setup.cpp", {"board/setup.h", "eval/prepare.h"}},
      {"eval/prepare.cpp", {"eval/prepare.h", "eval/terms.h"}},
      {"eval/terms.cpp", {"eval/prepare.h"}},
      {"search/think.cpp", {"gui/window.h"}},
  };
  const std::vector<std::string> up = upwardIncludes(broken);
  EXPECT_EQ(up, (std::vector<std::string>{"board/setup.cpp -> eval/prepare.h",
                                          "search/think.cpp -> gui/window.h"}));
  EXPECT_EQ(findCircle(broken), "eval/prepare -> eval/terms -> eval/prepare");
  const IncludeMap sound = {{"eval/prepare.cpp", {"eval/prepare.h", "board/setup.h"}},
                            {"board/setup.cpp", {"board/setup.h"}}};
  EXPECT_TRUE(upwardIncludes(sound).empty());
  EXPECT_EQ(findCircle(sound), "");
}

TEST(Layers, NoFileIncludesAHigherLayer) {
  const IncludeMap map = readTree(QUENWALD_SOURCE_DIR);
  ASSERT_GT(map.size(), 50u);
  EXPECT_EQ(upwardIncludes(map), std::vector<std::string>{});
}

TEST(Layers, NoFilesIncludeEachOther) {
  EXPECT_EQ(findCircle(readTree(QUENWALD_SOURCE_DIR)), "");
}

TEST(Layers, EveryCodeFolderHasALayer) {
  const fs::path root = QUENWALD_SOURCE_DIR;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    bool hasCode = false;
    for (const auto& f : fs::directory_iterator(entry.path()))
      hasCode |= f.path().extension() == ".cpp";
    const bool known = LayerOf.count(name) || name == "tests" || name == "build";
    EXPECT_TRUE(known || !hasCode) << name << " holds code but has no layer";
  }
}

}  // namespace
