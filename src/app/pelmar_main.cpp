// pelmar: plays a show in step with its music.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "app/demo_folder.h"
#include "app/options.h"
#include "app/player.h"
#include "app/version.h"
#include "platform/message_box.h"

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
  if (options.version) return pelmar::printVersion(options, stdout);
  if (options.demo) {
    const std::string program = pelmar::runningProgramPath();
    const std::string folder = pelmar::findDemoFolder(program);
    if (folder.empty()) {
      std::string looked;
      for (const std::string& dir : pelmar::demoFolderCandidates(program)) looked += "\n  " + dir;
      // Started from the desktop menu nobody sees stderr: a window system
      // also gets the message box.
      pelmar::showError("pelmar --demo: the bundled show (data.bin) is in none of the folders beside " +
                            (program.empty() ? std::string("the program") : program) + ":" + looked,
                        !options.headless);
      return 1;
    }
    options.dataPath = folder + "/data.bin";
    options.musicPath = folder + "/solvanth.mp3";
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
