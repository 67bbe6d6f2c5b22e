// dialog_state.h: what the setup dialog shows and remembers, without a window.
// The four lists with their rows, the two check boxes, the keyboard focus and
// the outcome; the drawing side (dialog.cpp) only reads rows and reports
// clicks and keys, so everything the viewer can change is testable here.
//
//   ScreenMode
//   resolutionList
//   DialogList, DialogKey, DialogOutcome
//   SetupDialogState
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/display_settings.h"

namespace pelmar {

// One mode of the display as the platform reports it.
struct ScreenMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

using ScreenSize = std::pair<int, int>;  // width, height

// The resolution rows. Full screen: the display's 32-bit modes, each size
// once, smallest first (by width, then height; SDL lists the largest first),
// so that the row taken when the wanted size is missing is the smallest mode;
// windowed, or when the display offers no 32-bit mode: 640x480, 800x600,
// 1024x768, 1280x1024, 1600x1200.
std::vector<ScreenSize> resolutionList(bool fullScreen, const std::vector<ScreenMode>& displayModes);

// The lists in their order on screen, left to right.
enum class DialogList { Resolution, AspectRatio, Quality, Sampling };
inline constexpr int kDialogListCount = 4;

// What the keyboard can focus, in Tab order: the four lists, then the two
// check boxes.
enum class DialogControl { Resolution, AspectRatio, Quality, Sampling, FullScreen, MSLinear };
inline constexpr int kDialogControlCount = 6;
constexpr DialogControl controlOf(DialogList list) { return static_cast<DialogControl>(list); }

enum class DialogKey { Up, Down, Home, End, Left, Right, Tab, ShiftTab, Space, Enter, Escape };
enum class DialogOutcome { Running, Start, Exit };

class SetupDialogState {
 public:
  // `displayModes`: the primary display's modes in its order. `preset`: the
  // choices to preselect (the defaults, or what the command line asked for);
  // a preset value that no row offers selects the list's default row, and a
  // size that is not offered selects the first resolution row.
  SetupDialogState(std::vector<ScreenMode> displayModes, const DisplaySettings& preset);

  const std::vector<std::string>& rows(DialogList list) const { return rows_[index(list)]; }
  int selected(DialogList list) const { return selected_[index(list)]; }
  const std::vector<ScreenSize>& resolutions() const { return sizes_; }

  // A click on a row: selects it and gives the list the focus. Rows outside
  // the list are ignored.
  void select(DialogList list, int row);
  bool fullScreen() const { return fullScreen_; }
  bool msLinear() const { return msLinear_; }
  // Rebuilds the resolution list for the new mode, keeping the chosen size
  // selected when the new list has it and selecting the first row otherwise.
  void setFullScreen(bool on);
  void setMsLinear(bool on) { msLinear_ = on; }

  DialogControl focus() const { return focus_; }
  void setFocus(DialogControl control) { focus_ = control; }
  // Up/Down/Home/End move the selection in the focused list; Space toggles
  // the focused check box; Left/Right and Tab/Shift+Tab move the focus;
  // Enter starts, Escape exits.
  void key(DialogKey key);

  void start() { outcome_ = DialogOutcome::Start; }
  void exit() { outcome_ = DialogOutcome::Exit; }
  // Closing the dialog's window starts the show, as "start" does.
  void closeWindow() { start(); }
  DialogOutcome outcome() const { return outcome_; }

  // Incremented whenever a selection changes, so the drawing side knows when
  // to scroll the selected rows into view.
  unsigned selectionRevision() const { return selectionRevision_; }

  // The choices as a settings record: the selected rows' values and the two
  // check boxes; the fields the dialog does not offer come from the preset.
  DisplaySettings settings() const;

 private:
  static int index(DialogList list) { return static_cast<int>(list); }
  void rebuildResolutions(ScreenSize target);
  void setSelected(DialogList list, int row);

  std::vector<ScreenMode> displayModes_;
  DisplaySettings preset_;
  std::vector<ScreenSize> sizes_;
  std::vector<std::string> rows_[kDialogListCount];
  int selected_[kDialogListCount] = {};
  bool fullScreen_ = true;
  bool msLinear_ = true;
  DialogControl focus_ = DialogControl::Resolution;
  DialogOutcome outcome_ = DialogOutcome::Running;
  unsigned selectionRevision_ = 0;
};

}  // namespace pelmar
