// The author's GL error check after each clip's draw.
#include "app/clip_errors.h"

#include <cstdio>

#include "base/gl.h"
#include "graph/catalogue.h"
#include "graph/demo_context.h"
#include "graph/loader.h"

namespace pelmar {

namespace {

// Every error GL holds (it may hold one per kind), the first one returned.
GLenum drainErrors() {
  GLenum first = GL_NO_ERROR;
  // Bounded: a context that is gone answers with an error for ever.
  for (int i = 0; i < 16; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (first == GL_NO_ERROR) first = e;
  }
  return first;
}

}  // namespace

std::string glErrorName(unsigned error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", error);
      return text;
    }
  }
}

void ClipErrorCheck::beginFrame() { drainErrors(); }

std::string ClipErrorCheck::afterClip(const TimelineClip& clip, const Graph* graph, float t) {
  const GLenum error = drainErrors();
  if (error == GL_NO_ERROR || !clip.op || !named_.insert(clip.op).second) return {};
  // The root's number in the show (0 when it is not in the table).
  size_t number = 0;
  if (graph)
    for (size_t i = 1; i < graph->table.size(); ++i)
      if (graph->table[i] == clip.op) {
        number = i;
        break;
      }
  const ClassInfo* info = classInfo(clip.op->typeId());
  char text[256];
  std::snprintf(text, sizeof text,
                "pelmar: %s while drawing the clip of operator %zu (%s) at %.3f s; one of the operators "
                "it draws holds a value GL refuses\n",
                glErrorName(error).c_str(), number, info ? info->name : "unknown class", double(t));
  std::fputs(text, stderr);
  return text;
}

}  // namespace pelmar
