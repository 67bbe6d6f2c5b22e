// pelmar-show edit: the editor's window. One SDL window with the engine's GL
// context; the show is drawn by the engine into the window's framebuffer at
// picture size, copied into a texture and shown by Dear ImGui in the preview
// panel beside the outliner, inspector, curve editor and timeline.
//
//   arguments
//   Ui (run, seek, play, snap, save, save as, reload)
//   window and context
//   keys
//   preview (the show, the selection alone: orbit view, float plot)
//   dialogs
//   the frame loop
//   runEditor
#include "app/editor_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "app/editor_ui.h"
#include "backends/imgui_impl_opengl2.h"
#include "backends/imgui_impl_sdl.h"
#include "base/gl_entry.h"
#include "bitmap/bitmap_operator.h"
#include "gpu/program.h"
#include "graph/demo_context.h"
#include "graph/params.h"
#include "mesh/mesh_operator.h"
#include "render/render_operator.h"
#include "render/render_sources.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/mesh_to_scene.h"
#include "scene/scene_operator.h"
#include "show/editor_snap.h"
#include "base/memory_account.h"
#include "imgui.h"
#include "platform/font.h"
#include "render/show_frame.h"

namespace pelmar {

namespace editor {

double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- Ui -------------------------------------------------------------------------

void Ui::run(const show::CommandResult& r, const char* what) {
  if (!r.ok) {
    setStatus(std::string(what) + ": " + r.error, true);
    return;
  }
  if (r.effect.kind == show::EditEffect::Kind::None) {
    setStatus(what);
    return;
  }
  const double started = wallSeconds();
  std::string error;
  bool rebuilt = false;
  if (!live.apply(r.effect, doc, error, &rebuilt)) {
    setStatus(std::string(what) + ": the edited show does not load: " + error, true);
    return;
  }
  if (rebuilt) {
    handOver.setSource(live.graph() ? live.graph()->sampleSource : nullptr);
    setFrameLoopState();
  }
  ++showRevision;
  editStarted = started;
  editRebuilt = rebuilt;
  setStatus(std::string(what) + (rebuilt ? " (rebuilt)" : ""));
}

void Ui::seek(double time) {
  t = std::clamp(time, 0.0, length);
  if (playing) {
    playWall = wallSeconds();
    playFrom = t;
  }
  if (music && musicOnDevice) {
    music->seekTo(MusicStream::secondsToBytes(t));
    if (playing) music->play();
  }
}

void Ui::togglePlay() {
  playing = !playing;
  playWall = wallSeconds();
  playFrom = t;
  if (music && musicOnDevice) {
    if (playing) {
      music->seekTo(MusicStream::secondsToBytes(t));
      music->play();
    } else {
      music->stop();
    }
  }
}

double Ui::snap(double time, float pixelsPerSecond) const {
  // Alt drags freely (Shift already adds keys to the curve editor's selection).
  if (ImGui::GetIO().KeyAlt) return time;
  // A line within six pixels catches the time.
  return show::snapTime(time, show::SnapGrid{doc.tempo(), 4, 60}, 6.0 / std::max(1e-3f, pixelsPerSecond)).time;
}

void Ui::save() {
  std::string error;
  if (!doc.save(error)) {
    setStatus(error, true);
    return;
  }
  setStatus("saved " + doc.path() + (doc.hadComments() ? " (without its comments)" : ""));
}

void Ui::saveAs(const std::string& path) {
  std::string error;
  const bool comments = doc.hadComments();
  if (!doc.saveAs(path, error)) {
    setStatus(error, true);
    return;
  }
  reloadDeclined = false;
  setStatus("saved as " + doc.path() + (comments ? " (without the comments)" : ""));
}

void Ui::reload() {
  std::string error;
  show::EditorDocument fresh;
  if (!fresh.open(doc.path(), error)) {
    setStatus("cannot reload: " + error, true);
    return;
  }
  doc = std::move(fresh);
  ++showRevision;
  if (!live.load(doc.stream(), error))
    setStatus("the reloaded show does not load: " + error, true);
  else
    setStatus("reloaded " + doc.path());
  handOver.setSource(live.graph() ? live.graph()->sampleSource : nullptr);
  setFrameLoopState();
  curveParam.clear();
}

namespace {

// ---- arguments ------------------------------------------------------------------

struct Arguments {
  std::string source, music;
  int width = 640, height = 360;  // the show's picture
  double time = 0;                // where the playhead starts
};

bool parseArguments(const std::vector<std::string>& args, Arguments& a, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if ((s == "--music" || s == "--size" || s == "--time") && i + 1 >= args.size()) {
      error = s + " needs a value";
      return false;
    }
    if (s == "--music") {
      a.music = args[++i];
    } else if (s == "--time") {
      char* end = nullptr;
      a.time = std::strtod(args[++i].c_str(), &end);
      if (*end != 0 || !(a.time >= 0)) {
        error = "--time wants seconds (got \"" + args[i] + "\")";
        return false;
      }
    } else if (s == "--size") {
      int w = 0, h = 0;
      char tail = 0;
      if (std::sscanf(args[++i].c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        error = "--size wants WxH between 16 and 8192 (got \"" + args[i] + "\")";
        return false;
      }
      a.width = w;
      a.height = h;
    } else if (!s.empty() && s[0] == '-') {
      error = "unknown option " + s;
      return false;
    } else if (a.source.empty()) {
      a.source = s;
    } else {
      error = "one source file only (got \"" + s + "\" too)";
      return false;
    }
  }
  if (a.source.empty()) error = "edit needs a show source";
  return error.empty();
}

// ---- window and context ---------------------------------------------------------

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
};

// The same buffers as the player's window: RGBA8, depth 24, stencil 8, 4
// then 2 then no samples, so the show draws as it does there.
bool openWindow(Window& w, const std::string& title, int width, int height, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  for (int samples : {4, 2, 0}) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!w.window) continue;
    w.context = SDL_GL_CreateContext(w.window);
    if (w.context) break;
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
  }
  if (!w.context) {
    error = std::string("cannot create an OpenGL window: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(w.window, w.context);
  SDL_GL_SetSwapInterval(1);
  std::vector<std::string> missing;
  if (!loadGLEntryPoints(missing, &SDL_GL_GetProcAddress)) {
    error = "the GL context lacks";
    for (const std::string& m : missing) error += " " + m;
    return false;
  }
  return true;
}

void applyStyle() {
  ImGui::StyleColorsDark();
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowRounding = s.FrameRounding = s.ScrollbarRounding = s.GrabRounding = 0;
  s.WindowBorderSize = 1;
  s.ItemSpacing = ImVec2(6, 3);
  s.FramePadding = ImVec2(4, 2);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  const std::string file = resolveFontFile("DejaVu Sans", 0);
  if (file.empty() || io.Fonts->AddFontFromFileTTF(file.c_str(), 14.0f) == nullptr) io.Fonts->AddFontDefault();
}

// ---- keys -----------------------------------------------------------------------

// The editor's own keys, before Dear ImGui sees them; true when taken.
bool editorKey(Ui& ui, const SDL_KeyboardEvent& key) {
  const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0, shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  // The save-as dialog types its path: its field takes the keys.
  if (ui.askSaveAs) return false;
  // A dialog takes Enter (its first button) and Escape (cancel).
  if (ui.askQuit || ui.askCommentsSave || ui.askReload) {
    const bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
    if (!enter && key.keysym.sym != SDLK_ESCAPE) return false;
    if (ui.askCommentsSave) {
      if (enter) {
        ui.commentsAccepted = true;
        ui.save();
      }
      ui.askCommentsSave = false;
    } else if (ui.askQuit) {
      if (enter) {
        ui.save();
        ui.quit = !ui.doc.dirty();
      }
      ui.askQuit = false;
    } else {
      if (enter)
        ui.reload();
      else
        ui.reloadDeclined = true;
      ui.askReload = false;
    }
    return true;
  }
  if (ctrl) {
    switch (key.keysym.sym) {
      case SDLK_s:
        if (shift) {
          std::snprintf(ui.saveAsPath, sizeof ui.saveAsPath, "%s", ui.doc.path().c_str());
          ui.askSaveAs = true;
        } else if (ui.doc.hadComments() && !ui.commentsAccepted)
          ui.askCommentsSave = true;
        else
          ui.save();
        return true;
      case SDLK_z: ui.run(shift ? ui.doc.redo() : ui.doc.undo(), shift ? "redo" : "undo"); return true;
      case SDLK_y: ui.run(ui.doc.redo(), "redo"); return true;
      case SDLK_q:
        if (ui.doc.dirty())
          ui.askQuit = true;
        else
          ui.quit = true;
        return true;
      default: return false;
    }
  }
  if (ImGui::GetIO().WantTextInput) return false;
  switch (key.keysym.sym) {
    case SDLK_SPACE:
      if (!key.repeat) ui.togglePlay();
      return true;
    case SDLK_HOME: ui.seek(ui.loopOn ? ui.loopA : 0); return true;
    case SDLK_l:
      if (!key.repeat && ui.loopB > ui.loopA) ui.loopOn = !ui.loopOn;
      return true;
    default: return false;
  }
}

// ---- preview --------------------------------------------------------------------

// The picture size that fits the panel keeping the show's aspect; 1:1 when it fits.
void placePreview(Ui& ui, float panelW, float panelH) {
  const float scale = std::min({1.0f, panelW / float(ui.pictureWidth), panelH / float(ui.pictureHeight)});
  ui.previewScale = scale;
  ui.previewX = kOutlinerWidth + std::floor((panelW - ui.pictureWidth * scale) / 2);
  ui.previewY = kMenuHeight + kPreviewBarHeight;
}

// Draws the show at the playhead into the window's framebuffer, as --shot
// draws a frame, and copies it into the preview texture.
void renderPreview(Ui& ui, int drawableHeight) {
  const int w = ui.pictureWidth, h = ui.pictureHeight;
  if (ui.textureWidth != w || ui.textureHeight != h) {
    if (ui.previewTexture == 0) glGenTextures(1, &ui.previewTexture);
    glBindTexture(GL_TEXTURE_2D, ui.previewTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    ui.textureWidth = w;
    ui.textureHeight = h;
  }
  if (drawableHeight < h) return;  // the window is smaller than the picture
  ui.clock.set(ui.t);
  // The music's samples at the playhead reach the sample source, as for a shot.
  const int n = ui.handOver.wanted();
  if (n > 0 && ui.music) {
    std::vector<float> block(size_t(n) * 2);
    ui.music->samplesAt(ui.t, block.data(), n);
    ui.handOver.deposit(block.data(), n);
    ui.handOver.apply();
  }
  ui.live.drawAt(ui.t, w, h);
  glBindTexture(GL_TEXTURE_2D, ui.previewTexture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// A mesh or scene operator drawn alone into the window's framebuffer by the
// engine's scene drawing: SceneToRender over a point light at the eye (a
// headlight) over a Camera on the orbit, over the scene (a mesh through
// MeshToScene). These editor-owned operators read the show's operator as
// their input without becoming its dependents, so the show's graph is not
// changed; a Camera selected alone shows what it films from the orbit.
// The engine's operators start with every parameter 0 (what a file that sets
// none gives); the editor's own take the catalogue's authoring defaults, as a
// new operator of the source does.
template <class T>
std::unique_ptr<Operator> withDefaults(const ParamSpec* table) {
  auto op = std::make_unique<T>();
  for (int i = 0; table[i].name && i < op->paramCount(); ++i) {
    const float* d = table[i].def;
    Operator* p = op->param(i);
    switch (table[i].kind) {
      case ParamKind::Int: static_cast<IntOperator*>(p)->setValue(int32_t(d[0])); break;
      case ParamKind::Float: static_cast<FloatOperator*>(p)->setValue(d[0]); break;
      case ParamKind::Color:
        static_cast<ColorOperator*>(p)->setColor(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 |
                                                 uint32_t(d[3]) << 24);
        break;
      case ParamKind::Vector2Int: static_cast<Vector2IntOperator*>(p)->set(int32_t(d[0]), int32_t(d[1])); break;
      case ParamKind::Vector3Int:
        static_cast<Vector3IntOperator*>(p)->set(int32_t(d[0]), int32_t(d[1]), int32_t(d[2]));
        break;
      case ParamKind::Vector2Float: static_cast<Vector2FloatOperator*>(p)->set(d[0], d[1]); break;
      case ParamKind::Vector3Float: static_cast<Vector3FloatOperator*>(p)->set(Vec3{d[0], d[1], d[2]}); break;
      case ParamKind::Vector4Float: static_cast<Vector4FloatOperator*>(p)->set(d[0], d[1], d[2], d[3]); break;
      case ParamKind::String: static_cast<StringOperator*>(p)->setText(SimpleString(table[i].text)); break;
    }
  }
  return op;
}

void renderOrbit(Ui& ui, Operator* op, int32_t number, int w, int h) {
  if (!ui.orbitRender) {
    ui.orbitRender = std::make_unique<SceneToRender>();
    ui.orbitLight = withDefaults<PointLight>(kParams_PointLight);
    // Some ambient light, so the faces turned away still show.
    ui.orbitLight->param(PointLight::kAmbient)->setColor(0xFF505050u);
    ui.orbitCamera = withDefaults<Camera>(kParams_Camera);
    ui.orbitMesh = withDefaults<MeshToScene>(kParams_MeshToScene);
    ui.orbitCamera->param(Camera::kClearColor)->setColor(0xFF302824u);  // bytes R, G, B, A
  }
  Operator* scene = op;
  if (auto* cam = dynamic_cast<Camera*>(op)) scene = cam->inputs.empty() ? nullptr : cam->inputs[0];
  // Fitted once per operator: a mesh to its bounds, a scene to a few units about the origin.
  if (ui.orbitOf != number) {
    ui.orbitOf = number;
    ui.orbitCentre = {0, 0, 0};
    ui.orbitDistance = 6;
    if (auto* m = dynamic_cast<MeshOperator*>(op)) {
      if (m->isDirty()) pullUpdate(m);
      const MeshData& data = m->mesh();
      if (!data.vertices.empty()) {
        Vec3 lo = data.vertices[0].position, hi = lo;
        for (const MeshVertex& v : data.vertices) {
          lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
          hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
        }
        ui.orbitCentre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        const float radius = 0.5f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                              (hi.z - lo.z) * (hi.z - lo.z));
        ui.orbitDistance = std::max(0.05f, radius * 2.6f);
      }
    }
  }
  if (auto* m = dynamic_cast<MeshOperator*>(op)) {
    ui.orbitMesh->inputs.assign(1, m);
    ui.orbitMesh->invalidate();
    scene = ui.orbitMesh.get();
  }
  Camera& camera = static_cast<Camera&>(*ui.orbitCamera);
  const float cp = std::cos(ui.orbitPitch), sp = std::sin(ui.orbitPitch);
  const Vec3 eye{ui.orbitCentre.x + ui.orbitDistance * cp * std::sin(ui.orbitYaw),
                 ui.orbitCentre.y + ui.orbitDistance * sp,
                 ui.orbitCentre.z + ui.orbitDistance * cp * std::cos(ui.orbitYaw)};
  camera.param(Camera::kPosition)->set(eye);
  camera.param(Camera::kTarget)->set(ui.orbitCentre);
  camera.param(Camera::kAspect)->setValue(float(w) / float(h));
  camera.param(Camera::kNear)->setValue(std::max(0.001f, ui.orbitDistance * 0.01f));
  camera.param(Camera::kFar)->setValue(ui.orbitDistance * 100 + 100);
  camera.inputs.assign(scene ? 1 : 0, scene);
  ui.orbitLight->inputs.assign(1, &camera);
  ui.orbitRender->inputs.assign(1, ui.orbitLight.get());
  for (Operator* o : {ui.orbitRender.get(), ui.orbitLight.get(), static_cast<Operator*>(&camera)}) o->invalidate();

  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // What the frame sets for every clip, and a depth test, as a scene's ZBuffer would.
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  {
    auto* r = static_cast<RenderOperator*>(ui.orbitRender.get());
    memory::OwnerScope owner(r);
    try {
      r->draw();
    } catch (const MemoryRefused&) {}
  }
  glDisable(GL_DEPTH_TEST);
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// Brings the selected operator up to date for the preview toggle: a bitmap's
// pixels or a render operator's frame into the solo texture, a float sampled
// over its clip's time, a text as it reads. Runs after the show's frame, so
// the operators hold the playhead's clip times; a float's sampling puts them
// back afterwards.
void renderSolo(Ui& ui, int drawableHeight) {
  ui.soloKind = Ui::Solo::None;
  ui.soloNote.clear();
  ui.soloText.clear();
  const auto& sel = ui.doc.selection();
  const show::OpNode* node = sel ? ui.doc.operatorNode(*sel) : nullptr;
  if (!node) {
    ui.soloNote = "select an operator in the outliner to see it alone";
    return;
  }
  Operator* op = ui.live.operatorNumbered(node->number);
  if (!op) {
    ui.soloNote = "the selected operator is not in the running show";
    return;
  }
  auto upload = [&](int w, int h, const void* pixels) {
    if (ui.soloTexture == 0) glGenTextures(1, &ui.soloTexture);
    glBindTexture(GL_TEXTURE_2D, ui.soloTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, pixels ? GL_NEAREST : GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    ui.soloWidth = w;
    ui.soloHeight = h;
  };
  if (auto* b = dynamic_cast<BitmapOperator*>(op)) {
    if (b->isDirty()) pullUpdate(b);
    const PixelBuffer& px = b->getBitmap();
    if (px.count() == 0 || !px.pixels) {
      ui.soloNote = "the bitmap is empty";
      return;
    }
    // Pixel words are bytes R, G, B, A: GL's RGBA byte order; row 0 is the top.
    upload(px.width, px.height, px.pixels);
    ui.soloKind = Ui::Solo::Bitmap;
    ui.soloNote = std::to_string(px.width) + " x " + std::to_string(px.height);
    return;
  }
  if (auto* r = dynamic_cast<RenderOperator*>(op)) {
    // Drawn into the window's framebuffer as the player draws a clip's root
    // (its colour texture over the cleared frame for most classes), then copied.
    const int w = ui.pictureWidth, h = ui.pictureHeight;
    if (drawableHeight < h) return;
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
      memory::OwnerScope owner(r);
      try {
        r->draw();
      } catch (const MemoryRefused&) {}
    }
    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (ui.soloWidth != w || ui.soloHeight != h || ui.soloTexture == 0) upload(w, h, nullptr);
    glBindTexture(GL_TEXTURE_2D, ui.soloTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    ui.soloKind = Ui::Solo::Render;
    return;
  }
  if (auto* f = dynamic_cast<FloatOperator*>(op)) {
    // Its clip: the one whose root is the operator's top-level ancestor (the
    // one at the playhead when it has several); without one, the whole show.
    const TimelineClip* clip = nullptr;
    if (const show::OpNode* top = ui.doc.operatorNode(show::OpRef{(*sel)[0]}))
      if (Operator* root = ui.live.operatorNumbered(top->number))
        for (const TimelineClip* c : ui.live.clips())
          if (c->op == root && (!clip || (c->start <= ui.t && ui.t < c->end))) clip = c;
    ui.soloFrom = clip ? clip->start : 0;
    ui.soloTo = clip ? clip->end : float(ui.length);
    // The music reaches the sample source at every sampled time, as it does
    // when the show plays there, so what follows the music moves on the plot.
    auto feed = [&](double time) {
      const int n = ui.handOver.wanted();
      if (n <= 0 || !ui.music) return;
      std::vector<float> block(size_t(n) * 2);
      ui.music->samplesAt(time, block.data(), n);
      ui.handOver.deposit(block.data(), n);
      ui.handOver.apply();
    };
    // The plot does not depend on the playhead: it is sampled again only
    // for another operator, another span or an edited show.
    constexpr int kSamples = 256;
    const std::tuple<int32_t, float, float, uint64_t> key{node->number, ui.soloFrom, ui.soloTo, ui.showRevision};
    if (key != ui.soloPlotKey || ui.soloPlot.empty()) {
      ui.soloPlot = ui.live.sampleFloat(node->number, clip, ui.soloFrom, ui.soloTo, kSamples, feed, ui.t);
      ui.soloPlotKey = key;
    }
    ui.soloNow = f->getValue();
    ui.soloKind = Ui::Solo::Float;
    ui.soloNote = clip ? "over its clip" : "over the show (no clip has it as root)";
    return;
  }
  if (auto* text = dynamic_cast<StringOperator*>(op)) {
    ui.soloText = text->getText();
    ui.soloKind = Ui::Solo::Text;
    return;
  }
  if (dynamic_cast<MeshOperator*>(op) || dynamic_cast<SceneOperator*>(op)) {
    const int w = ui.pictureWidth, h = ui.pictureHeight;
    if (drawableHeight < h) return;
    renderOrbit(ui, op, node->number, w, h);
    if (ui.soloWidth != w || ui.soloHeight != h || ui.soloTexture == 0) upload(w, h, nullptr);
    glBindTexture(GL_TEXTURE_2D, ui.soloTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    ui.soloKind = Ui::Solo::Orbit;
    if (ui.soloNote.empty()) ui.soloNote = "drag turns, wheel zooms";
  } else
    ui.soloNote = "this operator's kind has no view of its own";
}

void drawPreview(Ui& ui, float panelW, float panelH) {
  ImGui::SetNextWindowPos(ImVec2(kOutlinerWidth, kMenuHeight));
  ImGui::SetNextWindowSize(ImVec2(panelW, panelH));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(12, 12, 16, 255));
  ImGui::Begin("preview", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  // The bar: the toggle, and what it shows.
  // (At the bar's bottom: the top bar may stand taller than kMenuHeight over it.)
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 2));
  ImGui::SetCursorScreenPos(ImVec2(kOutlinerWidth + 6, ui.previewY - ImGui::GetFrameHeight() - 2));
  ImGui::Checkbox("selected alone", &ui.soloOn);
  ImGui::PopStyleVar();
  const bool solo = ui.soloOn;
  if (solo) {
    ImGui::SameLine();
    if (const auto& sel = ui.doc.selection(); sel)
      if (const show::OpNode* node = ui.doc.operatorNode(*sel))
        ImGui::TextDisabled("%s%s%s", node->cls ? node->cls->name : "?", node->id.empty() ? "" : " ", node->id.c_str());
    if (!ui.soloNote.empty()) {
      ImGui::SameLine();
      ImGui::TextDisabled("- %s", ui.soloNote.c_str());
    }
  }
  const ImVec2 at(ui.previewX, ui.previewY);
  const ImVec2 size(ui.pictureWidth * ui.previewScale, ui.pictureHeight * ui.previewScale);
  const auto texture = [](GLuint t) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t)); };
  ImGui::SetCursorScreenPos(at);
  if (!solo || ui.soloKind == Ui::Solo::Show) {
    // The texture holds framebuffer rows bottom first.
    ImGui::Image(texture(ui.previewTexture), size, ImVec2(0, 1), ImVec2(1, 0));
  } else if (ui.soloKind == Ui::Solo::Render) {
    ImGui::Image(texture(ui.soloTexture), size, ImVec2(0, 1), ImVec2(1, 0));
  } else if (ui.soloKind == Ui::Solo::Orbit) {
    ImGui::Image(texture(ui.soloTexture), size, ImVec2(0, 1), ImVec2(1, 0));
    // The mouse turns the orbit camera: across is about the vertical axis,
    // up and down tilts it (short of the poles); the wheel moves it in and out.
    ImGui::SetCursorScreenPos(at);
    ImGui::InvisibleButton("orbit", size);
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemActive() && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
      ui.orbitYaw -= io.MouseDelta.x * 0.01f;
      ui.orbitPitch = std::clamp(ui.orbitPitch + io.MouseDelta.y * 0.01f, -1.5f, 1.5f);
    }
    if (ImGui::IsItemHovered() && io.MouseWheel != 0)
      ui.orbitDistance = std::clamp(ui.orbitDistance * (io.MouseWheel > 0 ? 0.85f : 1.0f / 0.85f), 0.01f, 1e5f);
  } else if (ui.soloKind == Ui::Solo::Bitmap && ui.soloWidth > 0 && ui.soloHeight > 0) {
    // The whole bitmap, as large as fits (pixel for pixel or in whole steps
    // when it is small), centred, over a checker that shows its alpha.
    float scale = std::min(size.x / float(ui.soloWidth), size.y / float(ui.soloHeight));
    if (scale >= 1) scale = std::floor(scale);
    const ImVec2 s(ui.soloWidth * scale, ui.soloHeight * scale);
    const ImVec2 p(std::floor(at.x + (size.x - s.x) / 2), std::floor(at.y + (size.y - s.y) / 2));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    constexpr float cell = 8;
    for (float y = p.y; y < p.y + s.y; y += cell)
      for (float x = p.x; x < p.x + s.x; x += cell) {
        const bool dark = (int((x - p.x) / cell) + int((y - p.y) / cell)) % 2;
        dl->AddRectFilled(ImVec2(x, y), ImVec2(std::min(x + cell, p.x + s.x), std::min(y + cell, p.y + s.y)),
                          dark ? IM_COL32(90, 90, 90, 255) : IM_COL32(130, 130, 130, 255));
      }
    ImGui::SetCursorScreenPos(p);
    ImGui::Image(texture(ui.soloTexture), s);
  } else if (ui.soloKind == Ui::Solo::Float && !ui.soloPlot.empty()) {
    const auto [lo, hi] = std::minmax_element(ui.soloPlot.begin(), ui.soloPlot.end());
    float a = std::min(*lo, ui.soloNow), b = std::max(*hi, ui.soloNow);
    if (b - a < 1e-6f) a -= 0.5f, b += 0.5f;
    char overlay[160];
    std::snprintf(overlay, sizeof overlay, "%.3f at %.2f s   (%.3f .. %.3f over %.2f .. %.2f s)", ui.soloNow, ui.t, *lo,
                  *hi, ui.soloFrom, ui.soloTo);
    ImGui::PlotLines("##solo", ui.soloPlot.data(), int(ui.soloPlot.size()), 0, overlay, a, b, size);
    // The playhead across the plot.
    if (ui.soloTo > ui.soloFrom && ui.t >= ui.soloFrom && ui.t <= ui.soloTo) {
      const float x = at.x + size.x * float((ui.t - ui.soloFrom) / (ui.soloTo - ui.soloFrom));
      ImGui::GetWindowDrawList()->AddLine(ImVec2(x, at.y), ImVec2(x, at.y + size.y), IM_COL32(255, 200, 60, 200));
    }
  } else if (ui.soloKind == Ui::Solo::Text) {
    ImGui::SetCursorScreenPos(ImVec2(at.x + 8, at.y + 8));
    ImGui::PushTextWrapPos(at.x + size.x - 8);
    ImGui::TextUnformatted(ui.soloText.c_str());
    ImGui::PopTextWrapPos();
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

// ---- the top bar and dialogs ----------------------------------------------------

void drawTopBar(Ui& ui, float width) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, kMenuHeight));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 3));
  ImGui::Begin("bar", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  const double t = ui.t;
  ImGui::Text("%s%s   %d:%06.3f %s", std::filesystem::path(ui.doc.path()).filename().c_str(),
              ui.doc.dirty() ? " *" : "", int(t / 60), t - 60 * int(t / 60), ui.playing ? "playing" : "paused");
  ImGui::SameLine();
  ImGui::TextDisabled("%.0f bpm   %.0f fps", ui.doc.tempo().bpm, ui.fps);
  if (ui.lastEditMs >= 0) {
    ImGui::SameLine();
    ImGui::TextDisabled("edit to frame %.1f ms", ui.lastEditMs);
  }
  ImGui::SameLine();
  if (ui.statusIsError)
    ImGui::TextColored(ImVec4(1, 0.45f, 0.35f, 1), "%s", ui.status.c_str());
  else
    ImGui::TextUnformatted(ui.status.c_str());
  if (ui.statusIsError && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", ui.status.c_str());
  ImGui::End();
  ImGui::PopStyleVar();
}

void dialog(const char* id, bool& open, const std::string& text, const char* yes, const char* no,
            const std::function<void()>& onYes, const std::function<void()>& onNo) {
  if (!open) return;
  ImGui::OpenPopup(id);
  if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextUnformatted(text.c_str());
    ImGui::Separator();
    if (ImGui::Button(yes)) {
      open = false;
      onYes();
    }
    ImGui::SameLine();
    if (ImGui::Button(no)) {
      open = false;
      onNo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) open = false;
    if (!open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

void drawDialogs(Ui& ui) {
  const std::string name = std::filesystem::path(ui.doc.path()).filename().string();
  dialog(
      "Save", ui.askCommentsSave,
      name +
          " has comments. The editor writes the source without them:\n"
          "saving replaces the file by one without its comments (Enter saves).",
      "Save without comments", "Don't save",
      [&] {
        ui.commentsAccepted = true;
        ui.save();
      },
      [] {});
  if (ui.askSaveAs) {
    ImGui::OpenPopup("Save as");
    if (ImGui::BeginPopupModal("Save as", nullptr,
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
      ImGui::TextUnformatted("Save the show to (its images and meshes are copied beside it):");
      if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
      ImGui::SetNextItemWidth(520);
      bool go = ImGui::InputText("##path", ui.saveAsPath, sizeof ui.saveAsPath, ImGuiInputTextFlags_EnterReturnsTrue);
      go = ImGui::Button("Save") || go;
      ImGui::SameLine();
      const bool cancel = ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
      if (go && ui.saveAsPath[0]) ui.later([&ui, path = std::string(ui.saveAsPath)] { ui.saveAs(path); });
      if ((go && ui.saveAsPath[0]) || cancel) {
        ui.askSaveAs = false;
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
  }
  dialog(
      "Quit", ui.askQuit, "The show has edits that are not saved (Enter saves, then quits).", "Save and quit",
      "Quit without saving",
      [&] {
        if (ui.doc.hadComments()) ui.commentsAccepted = true;
        ui.save();
        ui.quit = !ui.doc.dirty();
      },
      [&] { ui.quit = true; });
  dialog(
      "Reload", ui.askReload, name + " changed on disk. Reload it" + (ui.doc.dirty() ? " and drop the edits?" : "?"),
      "Reload", "Keep this one", [&] { ui.reload(); }, [&] { ui.reloadDeclined = true; });
}

}  // namespace

// ---- runEditor ------------------------------------------------------------------

int runEditor(const std::vector<std::string>& args) {
  Arguments a;
  std::string error;
  if (!parseArguments(args, a, error)) {
    std::fprintf(stderr, "pelmar-show edit: %s\nUsage: pelmar-show edit SRC [--music FILE] [--size WxH] [--time T]\n",
                 error.c_str());
    return 2;
  }
  auto ui = std::make_unique<Ui>();
  if (!ui->doc.open(a.source, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ui->pictureWidth = a.width;
  ui->pictureHeight = a.height;

  const int windowW = std::max(1280, int(a.width + kOutlinerWidth + kInspectorWidth));
  const int windowH = std::max(800, int(a.height + kMenuHeight + kTimelineHeight + 200));
  Window window;
  const std::string title = "pelmar-show edit \xE2\x80\x94 " + std::filesystem::path(a.source).filename().string();
  if (!openWindow(window, title, windowW, windowH, error)) {
    std::fprintf(stderr, "pelmar-show edit: %s\n", error.c_str());
    return 1;
  }

  // The display settings reach the show as the player's headless frames get
  // them: the picture's size and aspect, the card's vertex textures.
  static DisplaySettings settings;
  settings.width = a.width;
  settings.height = a.height;
  settings.aspectRatio = float(a.width) / float(a.height);
  settings.fullScreen = 0;
  GLint vertexUnits = 0;
  glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
  settings.vertexTextures = vertexUnits > 0;
  ui->live.setSettings(&settings);
  DemoContext::instance().setScreenSize(a.width, a.height);
  setClock(&ui->clock);
  setFrameLoopState();
  if (!ui->live.load(ui->doc.stream(), error)) {
    std::fprintf(stderr, "%s: %s\n", a.source.c_str(), error.c_str());
    return 1;
  }
  ui->handOver.setSource(ui->live.graph()->sampleSource);

  // The music: played on a device when there is one, otherwise its samples
  // still feed the show and draw the waveform.
  ui->length = 60;
  for (const show::Track& track : ui->doc.model().timeline)
    for (const show::Clip& c : track.clips) ui->length = std::max(ui->length, double(c.end) + 5);
  if (!a.music.empty()) {
    ui->music = std::make_unique<MusicStream>();
    const bool device = MusicStream::initAudio() == AudioInit::Ok;
    if (!ui->music->open(a.music, !device, error)) {
      std::fprintf(stderr, "pelmar-show edit: %s; editing without music\n", error.c_str());
      ui->music.reset();
    } else {
      ui->musicOnDevice = device;
      ui->length = std::max(ui->length, MusicStream::bytesToSeconds(ui->music->length()));
    }
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  applyStyle();
  ImGui_ImplSDL2_InitForOpenGL(window.window, window.context);
  ImGui_ImplOpenGL2_Init();
  ui->t = std::min(a.time, ui->length);
  ui->setStatus(ui->doc.hadComments() ? "this source has comments; a save writes it without them" : "");

  double lastDiskLook = wallSeconds();
  std::string titled = ui->doc.path();
  double fpsSince = wallSeconds();
  int fpsFrames = 0;
  const bool reportFps = std::getenv("PELMAR_EDIT_REPORT_FPS") != nullptr;
  while (!ui->quit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        if (ui->doc.dirty())
          ui->askQuit = true;
        else
          ui->quit = true;
        continue;
      }
      if (e.type == SDL_KEYDOWN && editorKey(*ui, e.key)) continue;
      ImGui_ImplSDL2_ProcessEvent(&e);
    }
    if (ui->quit) break;

    // The playhead follows the music heard (or the wall clock without a device).
    if (ui->playing) {
      if (ui->music && ui->musicOnDevice && ui->music->delivered())
        ui->t = MusicStream::bytesToSeconds(ui->music->position());
      else
        ui->t = ui->playFrom + (wallSeconds() - ui->playWall);
      if (ui->loopOn && ui->t >= ui->loopB) ui->seek(ui->loopA);
      if (ui->t >= ui->length) {
        ui->t = ui->length;
        ui->togglePlay();
      }
    }
    // Saved under another name: the title follows.
    if (ui->doc.path() != titled) {
      titled = ui->doc.path();
      SDL_SetWindowTitle(
          window.window,
          ("pelmar-show edit \xE2\x80\x94 " + std::filesystem::path(titled).filename().string()).c_str());
    }
    // Someone else saved the file: offer to reload it, once per change.
    if (wallSeconds() - lastDiskLook > 1) {
      lastDiskLook = wallSeconds();
      if (!ui->reloadDeclined && !ui->askReload && ui->doc.changedOnDisk()) ui->askReload = true;
    }

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window.window, &dw, &dh);
    const float centreW = std::max(100.0f, float(dw) - kOutlinerWidth - kInspectorWidth);
    const float centreH = std::max(100.0f, float(dh) - kMenuHeight - kTimelineHeight);
    const float previewH = std::min(centreH * 0.7f, float(ui->pictureHeight) + kPreviewBarHeight);
    placePreview(*ui, centreW, previewH - kPreviewBarHeight);
    renderPreview(*ui, dh);
    if (ui->soloOn) renderSolo(*ui, dh);

    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // While a button is held the SDL backend reads the pointer from SDL's
    // global mouse state, which on X servers without raw input events (Xvfb,
    // some remote displays) stops following the pointer: drags would not
    // move. The window's own motion events keep coming during the capture,
    // so the pointer is taken from them while the window has the mouse.
    if (SDL_GetMouseFocus() == window.window || ImGui::IsAnyMouseDown()) {
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      ImGui::GetIO().MousePos = ImVec2(float(mx), float(my));
    }
    ImGui::NewFrame();
    drawTopBar(*ui, float(dw));
    drawOutliner(*ui);
    drawPreview(*ui, centreW, previewH + 1);
    drawCurveEditor(*ui, kOutlinerWidth, kMenuHeight + previewH + 1, centreW, centreH - previewH - 1);
    drawInspector(*ui);
    drawTimeline(*ui);
    drawDialogs(*ui);
    ImGui::Render();

    gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, dw, dh);
    glClearColor(0.06f, 0.06f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window.window);
    // The engine's frame code expects its own state again next frame.
    setFrameLoopState();
    if (!ui->previewReported && std::getenv("PELMAR_EDIT_REPORT_PREVIEW")) {
      // Where the preview lies in the window, for tests that compare it with a shot.
      std::printf("preview %dx%d at %d,%d scale %.3f\n", ui->pictureWidth, ui->pictureHeight, int(ui->previewX),
                  int(ui->previewY), ui->previewScale);
      std::fflush(stdout);
      ui->previewReported = true;
    }
    // The window's frame rate, over about a second (shown in the bar; printed
    // for benchmarks that read it).
    ++fpsFrames;
    if (const double now = wallSeconds(); now - fpsSince >= 1) {
      ui->fps = fpsFrames / (now - fpsSince);
      fpsFrames = 0;
      fpsSince = now;
      if (reportFps) {
        std::printf("fps %.2f\n", ui->fps);
        std::fflush(stdout);
      }
    }
    if (ui->editStarted >= 0) {
      ui->lastEditMs = (wallSeconds() - ui->editStarted) * 1000;
      ui->editStarted = -1;
    }
    // The panels' commands, now that nothing walks the model.
    std::vector<std::function<void()>> pending;
    pending.swap(ui->pending);
    for (auto& f : pending) f();
  }

  if (ui->music) ui->music->stop();
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  if (ui->previewTexture) glDeleteTextures(1, &ui->previewTexture);
  if (ui->soloTexture) glDeleteTextures(1, &ui->soloTexture);
  // The show goes while its context is current; then the pool and programs.
  ui.reset();
  gpu::releaseContextObjects();
  setClock(nullptr);
  return 0;
}

}  // namespace editor
}  // namespace pelmar
