// pelmar --version, with the renderer of a headless or windowed context on request.
#include "app/version.h"

#include <memory>
#include <string>

#include "base/gl.h"
#include "platform/window.h"

namespace pelmar {

namespace {
const char* glText(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "(unknown)";
}
}  // namespace

int printVersion(const Options& options, std::FILE* out) {
  std::fprintf(out, "pelmar %s\n", PELMAR_VERSION);
  // Without --headless or --windowed no context is made: the version alone
  // needs neither a display nor a GL driver.
  const bool windowed = !options.headless && options.settings.fullScreen == 0;
  if (!options.headless && !windowed) return 0;
  std::string error;
  std::unique_ptr<GLWindow> window;
  if (options.headless) {
    window = createHeadless(64, 64, error);
  } else {
    DisplaySettings small = options.settings;
    small.width = 320;
    small.height = 200;
    window = createWindow(small, error);
  }
  if (!window) {
    std::fflush(out);
    std::fprintf(stderr, "pelmar: no %s OpenGL context for the renderer: %s\n",
                 options.headless ? "headless" : "window", error.c_str());
    return 1;
  }
  std::fprintf(out, "OpenGL renderer: %s\nOpenGL version: %s\n", glText(GL_RENDERER), glText(GL_VERSION));
  return 0;
}

}  // namespace pelmar
