// gl_entry.cpp: the process-wide entry-point table, its loader, and the
// whole-word extension-name test.
#include "base/gl_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pelmar {

GLEntryPoints& gl() {
  static GLEntryPoints table;
  return table;
}

namespace {

// Reads "major.minor" at the start of a GL_VERSION string; 0.0 otherwise.
void parseVersion(const char* text, int& major, int& minor) {
  major = minor = 0;
  if (text == nullptr || *text < '0' || *text > '9') return;
  char* end = nullptr;
  const long ma = std::strtol(text, &end, 10);
  if (*end != '.' || end[1] < '0' || end[1] > '9') return;
  const long mi = std::strtol(end + 1, nullptr, 10);
  major = int(std::min(ma, 1000L));
  minor = int(std::min(mi, 1000L));
}

}  // namespace

bool glRequirementMet(const GLRequirement& r, const GLContextStrings& context) {
  int major = 0, minor = 0;
  parseVersion(context.version, major, minor);
  if (r.major > 0 && (major > r.major || (major == r.major && minor >= r.minor))) return true;
  return r.extension != nullptr && extensionListHas(context.extensions, r.extension);
}

bool loadGLEntryPoints(std::vector<std::string>& missing, void* (*getProc)(const char*)) {
  const GLContextStrings context{reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                 reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))};
  return loadGLEntryPoints(gl(), missing, getProc, context);
}

bool loadGLEntryPoints(GLEntryPoints& t, std::vector<std::string>& missing, void* (*getProc)(const char*),
                       const GLContextStrings& context) {
  missing.clear();
  // Each slot is written, null included, so a failed load never leaves a
  // stale pointer from an earlier context behind; a name the context does not
  // offer is not even asked for.
  auto fetch = [&](const char* name, const GLRequirement& requirement) -> void* {
    void* address = glRequirementMet(requirement, context) ? getProc(name) : nullptr;
    if (address == nullptr) missing.emplace_back(name);
    return address;
  };
#define PELMAR_GL_LOAD(type, name, requirement) t.name = reinterpret_cast<type>(fetch(#name, requirement));
  PELMAR_GL_ENTRY_POINTS(PELMAR_GL_LOAD)
#undef PELMAR_GL_LOAD
  return missing.empty();
}

bool extensionListHas(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || *name == '\0') return false;
  const std::size_t k = std::strlen(name);
  const char* p = list;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') return false;
    // strncmp stops at a NUL in either string, so a list shorter than the
    // name cannot match past its end.
    if (std::strncmp(p, name, k) == 0 && (p[k] == ' ' || p[k] == '\0')) return true;
    while (*p != ' ' && *p != '\0') ++p;
  }
}

bool hasGLExtension(const char* name) {
  return extensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

}  // namespace pelmar
