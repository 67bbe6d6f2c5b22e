// dialog.h: the setup dialog shown before the show, in a small borderless SDL
// window drawn with Dear ImGui: the banner, the resolution, aspect ratio,
// quality and sampling lists, the FullScreen and MSLinear boxes, and the
// start and exit buttons. The choices and their rules live in
// SetupDialogState (dialog_state.h); this side draws them and feeds it
// clicks and keys.
#pragma once
#include <string>

#include "base/display_settings.h"

namespace pelmar {

enum class SetupDialogResult {
  Start,      // "start", Enter, or the window was closed: play with the choices
  Exit,       // "exit" or Escape: end the program without opening the show
  NoDisplay,  // no window could be opened; the settings are left as they were
};

class SetupDialog {
 public:
  // Shows the dialog with `settings` preselected and runs it until the viewer
  // decides. On Start `settings` holds the choices; on NoDisplay `error` says
  // why the dialog could not open.
  SetupDialogResult run(DisplaySettings& settings, std::string& error);
};

}  // namespace pelmar
