// gl_entry.cpp: the process-wide entry-point table, its loader, and the
// whole-word extension-name test.
#include "base/gl_entry.h"

#include <cstring>

namespace pelmar {

GLEntryPoints& gl() {
  static GLEntryPoints table;
  return table;
}

bool loadGLEntryPoints(std::vector<std::string>& missing, void* (*getProc)(const char*)) {
  return loadGLEntryPoints(gl(), missing, getProc);
}

bool loadGLEntryPoints(GLEntryPoints& t, std::vector<std::string>& missing,
                       void* (*getProc)(const char*)) {
  missing.clear();
  // Each slot takes whatever getProc returns, null included, so a failed load
  // never leaves a stale pointer from an earlier context behind.
#define PELMAR_GL_LOAD(type, name)                        \
  t.name = reinterpret_cast<type>(getProc(#name));        \
  if (t.name == nullptr) missing.emplace_back(#name);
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
