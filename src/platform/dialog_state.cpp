// dialog_state.cpp: the setup dialog's lists, selections, focus and outcome.
#include "platform/dialog_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pelmar {
namespace {

const ScreenSize kWindowedSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

const char* const kQualityRows[] = {"Poor", "Low", "Medium", "High", "Ultra"};
// Each value sits at the same index as its row text, so a selected row indexes its value directly.
const int kQualityValues[] = {0, 1, 2, 3, 4};
const char* const kSamplingRows[] = {"No", "2x", "4x"};
const int kSampleValues[] = {0, 2, 4};
const char* const kAspectRows[] = {"4:3", "5:4", "16:9", "16:10"};
const float kAspectValues[] = {4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 9.0f, 16.0f / 10.0f};
static_assert(std::size(kQualityRows) == std::size(kQualityValues));
static_assert(std::size(kSamplingRows) == std::size(kSampleValues));
static_assert(std::size(kAspectRows) == std::size(kAspectValues));

// Rows selected when the preset names no row of the list: "Medium", "2x", "4:3".
constexpr int kDefaultQualityRow = 2, kDefaultSamplingRow = 1, kDefaultAspectRow = 0;

template <class T, size_t N>
int rowOf(const T (&values)[N], T value, int fallback) {
  // Exact comparison. A value no row offers gives the fallback row.
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) return int(i);
  return fallback;
}

// An aspect ratio from the command line is one of the four fractions computed
// the same way; a small tolerance also accepts the same ratio rounded
// differently (1.3333 for 4:3).
int aspectRow(float ratio) {
  // The tolerance 1e-4 accepts 1.3333 for 4:3 (a difference of about 3.3e-5). The four ratios are
  // far further apart than that, so at most one row can match.
  for (size_t i = 0; i < std::size(kAspectValues); ++i)
    if (std::fabs(kAspectValues[i] - ratio) < 1e-4f) return int(i);
  return kDefaultAspectRow;
}

template <size_t N>
std::vector<std::string> rowTexts(const char* const (&texts)[N]) {
  return std::vector<std::string>(std::begin(texts), std::end(texts));
}

}  // namespace

std::vector<ScreenSize> resolutionList(bool fullScreen, const std::vector<ScreenMode>& displayModes) {
  std::vector<ScreenSize> sizes;
  if (fullScreen) {
    for (const ScreenMode& m : displayModes) {
      // Only 32-bit modes with a positive size become rows.
      if (m.bitsPerPixel != 32 || m.width <= 0 || m.height <= 0) continue;
      const ScreenSize size{m.width, m.height};
      // The same size at several refresh rates is one row.
      if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    }
    // Smallest first, as a display's modes are enumerated from the smallest.
    std::sort(sizes.begin(), sizes.end());
  }
  // Windowed, or a display with no usable mode: the fixed sizes.
  if (sizes.empty()) sizes.assign(std::begin(kWindowedSizes), std::end(kWindowedSizes));
  return sizes;
}

SetupDialogState::SetupDialogState(std::vector<ScreenMode> displayModes, const DisplaySettings& preset)
    : displayModes_(std::move(displayModes)), preset_(preset) {
  rows_[index(DialogList::Quality)] = rowTexts(kQualityRows);
  rows_[index(DialogList::Sampling)] = rowTexts(kSamplingRows);
  rows_[index(DialogList::AspectRatio)] = rowTexts(kAspectRows);
  // A preset the lists do not offer takes the default row: quality 7 selects "Medium", and 8
  // samples select "2x".
  selected_[index(DialogList::Quality)] = rowOf(kQualityValues, preset.quality, kDefaultQualityRow);
  selected_[index(DialogList::Sampling)] = rowOf(kSampleValues, preset.samples, kDefaultSamplingRow);
  selected_[index(DialogList::AspectRatio)] = aspectRow(preset.aspectRatio);
  fullScreen_ = preset.fullScreen != 0;
  msLinear_ = preset.msLinear != 0;
  // This must come after fullScreen_ is set, because the list it builds depends on that flag.
  rebuildResolutions({preset.width, preset.height});
}

void SetupDialogState::rebuildResolutions(ScreenSize target) {
  sizes_ = resolutionList(fullScreen_, displayModes_);
  std::vector<std::string>& rows = rows_[index(DialogList::Resolution)];
  rows.clear();
  // A target the new list does not offer selects the first row, so the
  // selection always names an entry of the list.
  int row = 0;
  for (size_t i = 0; i < sizes_.size(); ++i) {
    rows.push_back(std::to_string(sizes_[i].first) + "x" + std::to_string(sizes_[i].second));
    // The matching row is selected. If nothing matches, row stays 0, so the selection always
    // indexes sizes_.
    if (sizes_[i] == target) row = int(i);
  }
  setSelected(DialogList::Resolution, row);
}

void SetupDialogState::setSelected(DialogList list, int row) {
  selected_[index(list)] = row;
  // The revision rises on every set, even to the same row, so the drawing side scrolls the
  // selection into view again.
  ++selectionRevision_;
}

void SetupDialogState::select(DialogList list, int row) {
  // An out-of-range row leaves both the selection and the focus untouched.
  if (row < 0 || row >= int(rows(list).size())) return;
  focus_ = controlOf(list);
  setSelected(list, row);
}

void SetupDialogState::setFullScreen(bool on) {
  if (on == fullScreen_) return;
  // The size is read before the list is rebuilt, since the rebuild replaces sizes_. For example,
  // 1024x768 chosen in a window stays selected in full screen if the display has that mode;
  // otherwise the smallest mode is taken.
  const ScreenSize chosen = sizes_[size_t(selected(DialogList::Resolution))];
  fullScreen_ = on;
  rebuildResolutions(chosen);
}

void SetupDialogState::key(DialogKey key) {
  const int focus = static_cast<int>(focus_);
  const bool onList = focus < kDialogListCount;
  // With a check box focused, list falls back to 0 only so the variable is defined. onList keeps
  // Up, Down, Home and End from acting on it.
  const DialogList list = static_cast<DialogList>(onList ? focus : 0);
  const int count = onList ? int(rows(list).size()) : 0;
  const int row = onList ? selected(list) : 0;
  switch (key) {
    case DialogKey::Up:
      if (onList && row > 0) setSelected(list, row - 1);
      break;
    case DialogKey::Down:
      if (onList && row + 1 < count) setSelected(list, row + 1);
      break;
    case DialogKey::Home:
      if (onList) setSelected(list, 0);
      break;
    case DialogKey::End:
      if (onList) setSelected(list, count - 1);
      break;
    case DialogKey::Space:
      if (focus_ == DialogControl::FullScreen) setFullScreen(!fullScreen_);
      if (focus_ == DialogControl::MSLinear) setMsLinear(!msLinear_);
      break;
    // Left and Right stop at the ends. Tab and Shift+Tab wrap around: Shift+Tab from Resolution
    // (0) gives (0 + 6 - 1) % 6 = 5, which is MSLinear.
    case DialogKey::Left: focus_ = DialogControl(std::max(focus - 1, 0)); break;
    case DialogKey::Right: focus_ = DialogControl(std::min(focus + 1, kDialogControlCount - 1)); break;
    case DialogKey::Tab: focus_ = DialogControl((focus + 1) % kDialogControlCount); break;
    case DialogKey::ShiftTab: focus_ = DialogControl((focus + kDialogControlCount - 1) % kDialogControlCount); break;
    case DialogKey::Enter: start(); break;
    case DialogKey::Escape: exit(); break;
  }
}

DisplaySettings SetupDialogState::settings() const {
  // Starting from the preset keeps the fields the dialog does not show.
  DisplaySettings s = preset_;
  // The selected rows always lie inside their lists, so these lookups stay in range.
  s.samples = kSampleValues[selected(DialogList::Sampling)];
  const ScreenSize size = sizes_[size_t(selected(DialogList::Resolution))];
  s.width = size.first;
  s.height = size.second;
  s.quality = kQualityValues[selected(DialogList::Quality)];
  s.aspectRatio = kAspectValues[selected(DialogList::AspectRatio)];
  s.fullScreen = fullScreen_ ? 1 : 0;
  s.msLinear = msLinear_ ? 1 : 0;
  return s;
}

}  // namespace pelmar
