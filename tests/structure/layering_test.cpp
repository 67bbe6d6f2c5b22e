// The include graph of src/ follows the layer order that docs/ARCHITECTURE.md
// states: a folder includes only headers of its own folder and of the folders
// below it, apart from the exceptions listed there by file. The order is read
// from the document itself, so it is written in one place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layering {
  std::map<std::string, int> rank;   // folder -> layer (0 is the lowest)
  std::set<std::string> exceptions;  // "src/dir/file.cpp -> dir/header.h"
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the line "Layers: base < platform < graph < bitmap, mesh, signal < ..."
// and the lines "Layer exception: src/x/y.cpp -> z/w.h".
Layering parseLayering(const std::string& text) {
  Layering out;
  std::istringstream lines(text);
  std::string line;
  const std::regex exception(R"(^\s*[-*]?\s*Layer exception: `?([\w/.]+)`? -> `?([\w/.]+)`?)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, exception)) {
      out.exceptions.insert(m[1].str() + " -> " + m[2].str());
      continue;
    }
    const std::string prefix = "Layers: ";
    const size_t at = line.find(prefix);
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + prefix.size());
    int level = 0;
    std::istringstream steps(rest);
    std::string step;
    while (std::getline(steps, step, '<')) {
      std::istringstream names(step);
      std::string name;
      while (std::getline(names, name, ',')) {
        name.erase(
            std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)) && c != '_'; }),
            name.end());
        if (!name.empty()) out.rank[name] = level;
      }
      ++level;
    }
  }
  return out;
}

struct Include {
  std::string file;    // below the source root, e.g. src/graph/params.h
  std::string target;  // as written, e.g. signal/text_params.h
  int line;
};

// Every include of `file` (a path below src/) that the layering forbids.
std::vector<std::string> violations(const Layering& layering, const std::vector<Include>& includes) {
  std::vector<std::string> out;
  for (const Include& inc : includes) {
    const std::string from = inc.file.substr(4, inc.file.find('/', 4) - 4);
    const std::string to = inc.target.substr(0, inc.target.find('/'));
    if (from == to || !layering.rank.count(to)) continue;  // own folder, or outside src/ (imgui, shaders)
    const std::string where = inc.file + ":" + std::to_string(inc.line) + ": ";
    if (!layering.rank.count(from)) {
      out.push_back(where + "folder " + from + " has no place in the layer order");
      continue;
    }
    if (layering.rank.at(to) < layering.rank.at(from)) continue;
    if (layering.exceptions.count(inc.file + " -> " + inc.target)) continue;
    out.push_back(where + from + " includes " + inc.target +
                  (layering.rank.at(to) == layering.rank.at(from) ? " (a sibling layer)" : " (a layer above it)"));
  }
  return out;
}

std::vector<Include> includesBelow(const fs::path& root) {
  std::vector<Include> out;
  const std::regex include(R"re(^\s*#\s*include\s+"([\w]+/[\w/.]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    std::istringstream lines(readFile(entry.path()));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
      std::smatch m;
      if (std::regex_search(line, m, include)) out.push_back({file, m[1].str(), n});
    }
  }
  return out;
}

TEST(Layering, TheDocumentStatesAnOrderOverEverySourceFolder) {
  const fs::path root = PELMAR_SOURCE_DIR;
  const Layering layering = parseLayering(readFile(root / "docs/ARCHITECTURE.md"));
  ASSERT_GE(layering.rank.size(), 5u) << "docs/ARCHITECTURE.md has no line \"Layers: base < ...\"";
  for (const auto& entry : fs::directory_iterator(root / "src")) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(layering.rank.count(entry.path().filename().string()))
        << "src/" << entry.path().filename().string() << " has no place in the layer order of docs/ARCHITECTURE.md";
  }
}

TEST(Layering, NoIncludeRunsAgainstTheOrder) {
  const fs::path root = PELMAR_SOURCE_DIR;
  const Layering layering = parseLayering(readFile(root / "docs/ARCHITECTURE.md"));
  const std::vector<Include> includes = includesBelow(root);
  ASSERT_GT(includes.size(), 100u);
  for (const std::string& v : violations(layering, includes)) ADD_FAILURE() << v;
  // Every exception the document names is still needed; a stale one would
  // let the include come back unnoticed.
  for (const std::string& e : layering.exceptions) {
    const bool used = std::any_of(includes.begin(), includes.end(),
                                  [&](const Include& inc) { return inc.file + " -> " + inc.target == e; });
    EXPECT_TRUE(used) << "the layer exception \"" << e << "\" matches no include";
  }
}

// The checker itself, on a small made-up tree: what it must catch and what it
// must let through.
TEST(Layering, CheckerFindsUpwardAndSiblingIncludes) {
  const Layering layering = parseLayering(
      "Layers: base < graph < bitmap, mesh < app\n"
      "- Layer exception: `src/mesh/a.cpp` -> `bitmap/b.h`\n");
  struct Case {
    Include include;
    bool allowed;
  } cases[] = {
      {{"src/graph/x.h", "base/y.h", 1}, true},       // downward
      {{"src/graph/x.h", "graph/y.h", 1}, true},      // own folder
      {{"src/graph/x.h", "imgui/imgui.h", 1}, true},  // outside src/
      {{"src/graph/x.h", "bitmap/y.h", 1}, false},    // upward
      {{"src/base/x.cpp", "app/y.h", 1}, false},      // far upward
      {{"src/bitmap/x.cpp", "mesh/y.h", 1}, false},   // sibling
      {{"src/mesh/a.cpp", "bitmap/b.h", 1}, true},    // the listed exception
      {{"src/mesh/c.cpp", "bitmap/b.h", 1}, false},   // ...for that file only
      {{"src/tools/x.cpp", "base/y.h", 1}, false},    // a folder with no place
  };
  for (const Case& c : cases)
    EXPECT_EQ(violations(layering, {c.include}).empty(), c.allowed) << c.include.file << " -> " << c.include.target;
}

}  // namespace
