// pelmar-show eval for render and scene operators: the show is loaded into a
// headless EGL context of the requested size and the operator is drawn into
// it as a clip of the timeline would put it on screen, at the requested time
// (with the injected clock at that time, so self-paced effects are
// deterministic), after the clips active at that time, so the off-screen
// targets it reads hold what they hold in the player; then read back into a
// PNG. A scene operator is shown
// through a Camera with the authoring defaults (at 0, 0, 5 looking at the
// origin, aspect of the picture) and a SceneToRender, added to the show as
// new operators after all others, so every number stays as it was; a Camera
// is shown through a SceneToRender alone.
#include <filesystem>

#include "render/show_frame.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/program.h"
#include "graph/loader.h"
#include "platform/clock.h"
#include "platform/png_write.h"
#include "platform/window.h"
#include "render/render_operator.h"
#include "show/compile_state.h"
#include "show/eval.h"
#include "show/show_binary.h"

namespace pelmar::show {

namespace {

int32_t highestNumber(const GraphModel& g) {
  int32_t highest = 0;
  std::vector<const OpNode*> stack;
  for (auto& r : g.roots) stack.push_back(r.get());
  while (!stack.empty()) {
    const OpNode* op = stack.back();
    stack.pop_back();
    highest = std::max(highest, op->number);
    for (auto& in : op->inputs) stack.push_back(in.get());
  }
  return highest;
}

std::unique_ptr<OpNode> newNode(TypeId id, int32_t number) {
  auto node = std::make_unique<OpNode>();
  node->cls = classInfo(id);
  node->number = number;
  for (int i = 0; node->cls->params[i].name; ++i) node->params.push_back(defaultValue(node->cls->params[i]));
  return node;
}

// Adds SceneToRender (and a Camera unless the operator is one) reading
// operator `number`; returns the number of the SceneToRender, 0 when the
// graph has no room for them.
int32_t wrapScene(ShowModel& show, int32_t number, bool isCamera, float aspect) {
  const int32_t first = highestNumber(show.main) + 1;
  if (first + (isCamera ? 0 : 1) > kMaxOperators) return 0;
  auto toRender = newNode(TypeIds::SceneToRender, first);
  int32_t reader = first;
  if (!isCamera) {
    auto camera = newNode(TypeIds::Camera, first + 1);
    for (int i = 0; camera->cls->params[i].name; ++i)
      if (std::string_view(camera->cls->params[i].name) == "aspect") camera->params[size_t(i)].floats[0] = aspect;
    reader = camera->number;
    toRender->inputs.push_back(std::move(camera));
  }
  show.main.roots.push_back(std::move(toRender));
  Link link;
  link.target = reader;
  link.source = number;
  show.main.links.push_back(link);
  return first;
}

// True when no pixel has any colour (alpha is not looked at).
bool isBlack(const std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return false;
  return true;
}

}  // namespace

int evalGraphics(ShowModel& show, const OpNode& node, const GraphicsEval& g, std::ostream& err) {
  if (g.out.empty()) {
    err << "pelmar-show: the result is a picture: give --out FILE.png\n";
    return 2;
  }
  int32_t drawn = node.number;
  if (node.cls->family == Family::Scene) {
    drawn = wrapScene(show, node.number, node.cls->id == TypeIds::Camera, float(g.width) / float(g.height));
    if (drawn == 0) {
      err << g.name << ": the show has no room for the camera eval adds (" << kMaxOperators << " operators at most)\n";
      return 1;
    }
  }

  DemoContext::reset();
  DemoContext& ctx = DemoContext::instance();
  ctx.setScreenSize(g.width, g.height);
  std::string error;
  std::unique_ptr<HeadlessWindow> window = createHeadlessGL(g.width, g.height, error);
  if (!window) {
    err << "pelmar-show: no headless OpenGL context for render and scene operators: " << error << "\n";
    return 1;
  }
  // Whatever paces itself by wall time sees the eval's time.
  ManualClock clock(g.time);
  ClockScope clockScope(clock);
  int rc = 0;
  {
    DisplaySettings settings;
    settings.width = g.width;
    settings.height = g.height;
    settings.aspectRatio = float(g.width) / float(g.height);
    GraphLoader loader(&settings);
    if (!loader.openData(encodeShow(show)) || !loader.loadMain(false)) {
      err << g.name << ": " << loader.error() << "\n";
      rc = 1;
    } else {
      const Graph& graph = loader.graph();
      auto* op =
          size_t(drawn) < graph.table.size() ? dynamic_cast<RenderOperator*>(graph.table[size_t(drawn)]) : nullptr;
      if (!op) {
        err << g.name << ": not in the loaded graph\n";
        rc = 1;
      } else {
        // The frame as the player draws it: the show time everywhere, the
        // clip-local time inside the active clips, the frame loop's state.
        // The clips active at that time are drawn first, as the player draws
        // the frame: an operator inside a clip may read off-screen targets
        // that earlier clips (or earlier inputs of its merge) fill. Then the
        // picture starts again from black for the operator alone.
        setFrameLoopState();
        clearToBlack(g.width, g.height);
        std::vector<TimelineClip*> clips;
        drawShowFrame(g.time, clips);
        const size_t clipsDrawn = clips.size();
        clearToBlack(g.width, g.height);
        drawClipRoot(*op);
        gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glFinish();
        const std::vector<uint8_t> rgba = readPixels(g.width, g.height);
        if (!writePng(g.out, g.width, g.height, rgba, error)) {
          err << "pelmar-show: " << error << "\n";
          rc = 1;
        } else if (isBlack(rgba)) {
          err << g.name << ": the picture is black: nothing it draws reaches the output at " << g.time << " s ("
              << clipsDrawn << " clip" << (clipsDrawn == 1 ? "" : "s")
              << " active then). An operator that draws into an off-screen RenderTarget shows through what "
                 "reads that target; pelmar-show check reports inputs that are missing or of the wrong family\n";
        }
      }
    }
  }  // the graph goes first, then what the context holds for it
  gpu::releaseContextObjects();
  window->close();
  DemoContext::reset();
  return rc;
}

}  // namespace pelmar::show
