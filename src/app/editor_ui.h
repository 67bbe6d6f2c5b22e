// The editor window's state and panels (editor_window.cpp runs the window,
// editor_panels.cpp draws the outliner, inspector, curve editor and
// timeline). Every change of the show goes through EditorDocument's commands
// and then through run(), which carries it to the running show.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/editor_live.h"
#include "app/frame.h"
#include "base/gl.h"
#include "base/math.h"
#include "graph/operator.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "show/editor_model.h"

namespace pelmar::editor {

// Layout (pixels): the outliner on the left, the inspector on the right, the
// timeline along the bottom; the preview and the curve editor between them.
// The preview's own bar (the toggle of the selected operator alone) is
// kPreviewBarHeight high, above the picture.
inline constexpr float kPreviewBarHeight = 34;
inline constexpr float kMenuHeight = 22, kOutlinerWidth = 280, kInspectorWidth = 360, kTimelineHeight = 200;

struct Ui {
  show::EditorDocument doc;
  LiveShow live;
  std::unique_ptr<MusicStream> music;
  bool musicOnDevice = false;
  SampleHandOver handOver;
  ManualClock clock;  // whatever paces itself by time sees the show time

  // Transport.
  double t = 0;
  bool playing = false;
  double playWall = 0, playFrom = 0;  // wall clock and show time when play began
  bool loopOn = false;
  double loopA = 0, loopB = 0;
  double length = 60;  // of the timeline: the music, or past the last clip

  // Messages.
  std::string status;
  bool statusIsError = false;

  // Panels.
  char search[128] = "";
  std::string curveParam;  // the parameter shown in the curve editor
  int curveComponent = 0;
  int dragKey = -1;
  // Keys selected in the curve editor (Shift-click, or a box dragged over the
  // plot), for the curve `curveKeysOf` names; dragging one moves them all.
  std::vector<size_t> curveKeys;
  std::string curveKeysOf;
  bool boxing = false;
  float boxX = 0, boxY = 0;  // where the box drag began
  float timelineZoom = 0;    // pixels per second; 0 until the first frame fits the show
  float timelineScroll = 0;
  std::vector<float> waveMin, waveMax;  // per timeline pixel column
  float waveZoom = -1, waveScroll = -1;
  int waveColumns = 0;

  // Dialogs.
  bool askQuit = false, askCommentsSave = false, askReload = false;
  bool askSaveAs = false;  // Ctrl+Shift+S: the path to save to
  char saveAsPath[1024] = "";
  bool commentsAccepted = false;
  bool reloadDeclined = false;
  bool quit = false;

  // The show's picture: rendered at picture size, shown in the preview.
  int pictureWidth = 640, pictureHeight = 360;
  GLuint previewTexture = 0;
  int textureWidth = 0, textureHeight = 0;
  float previewX = 0, previewY = 0, previewScale = 1;
  bool previewReported = false;

  // The preview toggle: the selected operator alone instead of the show.
  enum class Solo { None, Bitmap, Float, Text, Render, Orbit, Show };  // Show: the show's picture stays
  bool soloOn = false;
  Solo soloKind = Solo::None;
  std::string soloNote;    // why there is nothing to show, or what is shown
  GLuint soloTexture = 0;  // a bitmap's pixels, or a render operator's frame
  int soloWidth = 0, soloHeight = 0;
  std::vector<float> soloPlot;                                // a float over its clip's time
  std::tuple<int32_t, float, float, uint64_t> soloPlotKey{};  // operator, span, show revision it was sampled for
  uint64_t showRevision = 0;                                  // counts the edits and reloads the running show took
  float soloFrom = 0, soloTo = 0, soloNow = 0;
  std::string soloText;
  // A mesh or scene alone: drawn by the engine's scene drawing (SceneToRender
  // over a headlight and a Camera) around `orbitCentre`; dragging the picture
  // turns the camera, the wheel moves it nearer or farther.
  float orbitYaw = 0.7f, orbitPitch = 0.4f, orbitDistance = 0;  // 0: fitted to the selection
  Vec3 orbitCentre{0, 0, 0};
  int32_t orbitOf = 0;  // the operator the orbit was fitted to
  std::unique_ptr<Operator> orbitRender, orbitLight, orbitCamera, orbitMesh;

  // Measured: the last edit's time from command to the next frame drawn.
  double editStarted = -1;
  bool editRebuilt = false;
  double lastEditMs = -1;
  double fps = 0;  // the window's frames per second, over the last second

  // Commands the panels ask for run after the frame is drawn, so no panel
  // sees the document's model replaced while it walks it.
  std::vector<std::function<void()>> pending;
  void later(std::function<void()> f) { pending.push_back(std::move(f)); }

  // Runs a command's result: the show follows it; problems go to the status line.
  void run(const show::CommandResult& r, const char* what);
  void setStatus(std::string text, bool error = false) {
    status = std::move(text);
    statusIsError = error;
  }
  // Moves the playhead (and the music with it).
  void seek(double time);
  void togglePlay();
  // Snaps a time to bars and beats of the tempo, and to frames
  // (show::snapTime), unless Alt is held; `pixelsPerSecond` says how close is close.
  double snap(double time, float pixelsPerSecond) const;
  void save();
  // Saves to another path (the assets go along); the document is that file then.
  void saveAs(const std::string& path);
  void reload();
};

double wallSeconds();

void drawOutliner(Ui& ui);
void drawInspector(Ui& ui);
void drawCurveEditor(Ui& ui, float x, float y, float w, float h);
void drawTimeline(Ui& ui);

}  // namespace pelmar::editor
