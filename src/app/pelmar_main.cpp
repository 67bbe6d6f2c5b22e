// pelmar: plays a show in step with its music.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "app/options.h"
#include "app/player.h"

int main(int argc, char** argv) {
  pelmar::Options options;
  std::string error;
  if (!pelmar::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "pelmar: %s\n\n%s", error.c_str(), pelmar::usageText());
    return 2;
  }
  if (options.help) {
    std::fputs(pelmar::usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("pelmar %s\n", PELMAR_VERSION);
    return 0;
  }
  // The player reports errors where it knows what it was doing; this is the
  // last stop before an abort. The window, if any, is gone by now: it was
  // closed as the exception left runPlayer.
  try {
    return pelmar::runPlayer(options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "pelmar: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelmar: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pelmar: unknown error\n");
  }
  return 1;
}
