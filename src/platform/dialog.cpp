// dialog.cpp: the setup dialog's window, drawing and event loop.
//
//   layout constants
//   banner texture
//   style
//   drawing (lists, boxes, buttons)
//   events
//   SetupDialog::run
#include "platform/dialog.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/gl.h"
#include "imgui.h"
#include "backends/imgui_impl_opengl2.h"
#include "backends/imgui_impl_sdl.h"
#include "pictures/dialog_banner_png.h"
#include "platform/dialog_state.h"
#include "platform/font.h"

namespace pelmar {
namespace {

// ---- layout (pixels) ----------------------------------------------------------
// The banner spans the top; below it the four lists side by side with their
// captions, the two check boxes under the lists and the buttons on the right.

constexpr int kBannerWidth = 395, kBannerHeight = 25;
constexpr int kWindowWidth = kBannerWidth, kWindowHeight = 200;
constexpr float kFontPixels = 15.0f;
constexpr float kCaptionY = 34, kListY = 54, kListHeight = 104, kBoxY = 168;

struct ListPlace {
  DialogList list;
  const char* caption;
  const char* id;
  float x, width;
};
constexpr ListPlace kLists[] = {
    {DialogList::Resolution, "Resolution", "##resolution", 10, 94},
    {DialogList::AspectRatio, "AspectRatio", "##aspect", 114, 64},
    {DialogList::Quality, "Quality", "##quality", 188, 66},
    {DialogList::Sampling, "Sampling", "##sampling", 264, 50},
};
static_assert(std::size(kLists) == kDialogListCount);
constexpr float kButtonX = 324, kButtonWidth = 61, kButtonHeight = 24;
constexpr float kStartY = 104, kExitY = 134;

// ---- banner -------------------------------------------------------------------

// Decodes the embedded banner and uploads it; 0 when it does not decode (the
// dialog then shows an empty strip rather than failing).
GLuint uploadBanner() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, dialog_banner_png, sizeof dialog_banner_png)) return 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// ---- style --------------------------------------------------------------------

// Dark blue and violet, to sit under the banner; square corners like the
// dialogs of a desktop program.
void applyStyle() {
  ImGui::StyleColorsDark();
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowRounding = s.FrameRounding = s.ScrollbarRounding = s.GrabRounding = 0;
  s.WindowBorderSize = 1;
  s.FrameBorderSize = 1;
  s.WindowPadding = ImVec2(0, 0);
  s.ItemSpacing = ImVec2(6, 2);
  s.FramePadding = ImVec2(4, 3);
  s.ScrollbarSize = 10;
  ImVec4* c = s.Colors;
  c[ImGuiCol_WindowBg] = ImVec4(0.09f, 0.09f, 0.16f, 1.0f);
  c[ImGuiCol_Border] = ImVec4(0.36f, 0.34f, 0.52f, 1.0f);
  c[ImGuiCol_FrameBg] = ImVec4(0.05f, 0.05f, 0.10f, 1.0f);
  c[ImGuiCol_FrameBgHovered] = ImVec4(0.14f, 0.13f, 0.25f, 1.0f);
  c[ImGuiCol_FrameBgActive] = ImVec4(0.18f, 0.16f, 0.32f, 1.0f);
  c[ImGuiCol_Header] = ImVec4(0.33f, 0.20f, 0.55f, 1.0f);
  c[ImGuiCol_HeaderHovered] = ImVec4(0.40f, 0.28f, 0.64f, 1.0f);  // a selected row stays bright under the pointer
  c[ImGuiCol_HeaderActive] = ImVec4(0.42f, 0.26f, 0.66f, 1.0f);
  c[ImGuiCol_Button] = ImVec4(0.20f, 0.18f, 0.34f, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.32f, 0.24f, 0.52f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.45f, 0.30f, 0.70f, 1.0f);
  c[ImGuiCol_CheckMark] = ImVec4(1.00f, 0.72f, 0.30f, 1.0f);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0.05f, 0.05f, 0.10f, 1.0f);
}

// The text font: what fontconfig gives for Arial (Liberation Sans or DejaVu
// Sans on Debian), else Dear ImGui's own.
void loadFont() {
  ImGuiIO& io = ImGui::GetIO();
  const std::string file = resolveFontFile("Arial", 0);
  if (file.empty() || io.Fonts->AddFontFromFileTTF(file.c_str(), kFontPixels) == nullptr) io.Fonts->AddFontDefault();
}

// ---- drawing ------------------------------------------------------------------

const ImU32 kFocusColour = IM_COL32(255, 184, 77, 255);

// The control that the keyboard works on carries a bright frame, `margin`
// pixels outside the item (a check box's label ends flush with its item).
void frameLastItem(float margin = 1) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x - margin, a.y - margin), ImVec2(b.x + margin, b.y + margin),
                                      kFocusColour, 0, 0, 2);
}

void drawList(SetupDialogState& state, const ListPlace& place, bool scrollToSelection) {
  const float captionWidth = ImGui::CalcTextSize(place.caption).x;
  ImGui::SetCursorPos(ImVec2(place.x + (place.width - captionWidth) / 2, kCaptionY));
  ImGui::TextUnformatted(place.caption);
  ImGui::SetCursorPos(ImVec2(place.x, kListY));
  if (ImGui::BeginListBox(place.id, ImVec2(place.width, kListHeight))) {
    const std::vector<std::string>& rows = state.rows(place.list);
    const int chosen = state.selected(place.list);
    for (int i = 0; i < int(rows.size()); ++i) {
      const bool isChosen = i == chosen;
      if (ImGui::Selectable(rows[size_t(i)].c_str(), isChosen)) state.select(place.list, i);
      if (isChosen && scrollToSelection) ImGui::SetScrollHereY();
    }
    ImGui::EndListBox();
  }
  if (state.focus() == controlOf(place.list)) frameLastItem();
}

// A check box that takes the focus when clicked and shows it with a frame.
void drawCheckBox(SetupDialogState& state, DialogControl control, const char* label, float x, bool value,
                  void (SetupDialogState::*set)(bool)) {
  ImGui::SetCursorPos(ImVec2(x, kBoxY));
  if (ImGui::Checkbox(label, &value)) {
    (state.*set)(value);
    state.setFocus(control);
  }
  if (state.focus() == control) frameLastItem(3);
}

void drawDialog(SetupDialogState& state, GLuint banner, bool scrollToSelection) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(kWindowWidth, kWindowHeight));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("setup", nullptr, flags);
  ImGui::SetCursorPos(ImVec2(0, 0));
  if (banner != 0)
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(banner)), ImVec2(kBannerWidth, kBannerHeight));

  for (const ListPlace& place : kLists) drawList(state, place, scrollToSelection);

  drawCheckBox(state, DialogControl::FullScreen, "FullScreen", kLists[0].x, state.fullScreen(),
               &SetupDialogState::setFullScreen);
  drawCheckBox(state, DialogControl::MSLinear, "MSLinear", kLists[1].x, state.msLinear(),
               &SetupDialogState::setMsLinear);

  ImGui::SetCursorPos(ImVec2(kButtonX, kStartY));
  if (ImGui::Button("start", ImVec2(kButtonWidth, kButtonHeight))) state.start();
  ImGui::SetCursorPos(ImVec2(kButtonX, kExitY));
  if (ImGui::Button("exit", ImVec2(kButtonWidth, kButtonHeight))) state.exit();
  ImGui::End();
}

// ---- events -------------------------------------------------------------------

// The dialog's own keys; other keys go to Dear ImGui.
bool dialogKey(const SDL_KeyboardEvent& key, DialogKey& out) {
  switch (key.keysym.sym) {
    case SDLK_UP: out = DialogKey::Up; return true;
    case SDLK_DOWN: out = DialogKey::Down; return true;
    case SDLK_HOME: out = DialogKey::Home; return true;
    case SDLK_END: out = DialogKey::End; return true;
    case SDLK_LEFT: out = DialogKey::Left; return true;
    case SDLK_RIGHT: out = DialogKey::Right; return true;
    case SDLK_TAB: out = (key.keysym.mod & KMOD_SHIFT) ? DialogKey::ShiftTab : DialogKey::Tab; return true;
    case SDLK_SPACE: out = DialogKey::Space; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: out = DialogKey::Enter; return true;
    case SDLK_ESCAPE: out = DialogKey::Escape; return true;
    default: return false;
  }
}

void handleEvent(const SDL_Event& e, SetupDialogState& state) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      // Closing the window (Alt+F4, the window manager) starts the show.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) state.closeWindow();
      break;
    case SDL_QUIT:
      // A quit request without a window close first (Ctrl+C in the terminal,
      // the session ending) means the viewer wants nothing shown.
      if (state.outcome() == DialogOutcome::Running) state.exit();
      return;
    case SDL_KEYDOWN: {
      DialogKey key;
      if (dialogKey(e.key, key)) {
        state.key(key);
        return;
      }
      break;
    }
    case SDL_KEYUP: {
      DialogKey key;
      if (dialogKey(e.key, key)) return;
      break;
    }
    default: break;
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
}

std::vector<ScreenMode> primaryDisplayModes() {
  std::vector<ScreenMode> modes;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    // Bytes per pixel: a 24-bit colour mode is stored in 32 bits per pixel.
    modes.push_back({m.w, m.h, int(SDL_BYTESPERPIXEL(m.format)) * 8});
  }
  return modes;
}

bool onlyOffscreenVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
         (requested == nullptr || std::strcmp(requested, driver) != 0);
}

bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(name);
    if (value != nullptr && *value != 0) return true;
  }
  return false;
}

// Starts SDL's video on a real display. A busy display server may turn a new
// connection away (Xvfb does so now and then when connections come and go
// quickly), and SDL then settles for its offscreen driver; when the
// environment names a display it gets two more tries.
bool startVideo(std::string& error) {
  for (int attempt = 0;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("no video system: ") + SDL_GetError();
    } else if (onlyOffscreenVideo()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      error = "no display";
    } else {
      return true;
    }
    if (attempt == 2 || !displayNamed()) return false;
    SDL_Delay(50);
  }
}

}  // namespace

SetupDialogResult SetupDialog::run(DisplaySettings& settings, std::string& error) {
  if (!startVideo(error)) return SetupDialogResult::NoDisplay;
  SetupDialogState state(primaryDisplayModes(), settings);

  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window =
      SDL_CreateWindow("pelmar setup", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    error = std::string("cannot open the dialog window: ") + SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return SetupDialogResult::NoDisplay;
  }
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);
  // A borderless window gets no focus from a window manager by itself.
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written beside the show
  io.LogFilename = nullptr;
  applyStyle();
  loadFont();
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL2_Init();
  const GLuint banner = uploadBanner();

  // Frames are drawn only after events (and a few more, so hover and click
  // states settle); between them the loop sleeps in the event wait.
  int framesToDraw = 3;
  unsigned drawnRevision = ~0u;
  while (state.outcome() == DialogOutcome::Running) {
    SDL_Event e;
    if (framesToDraw == 0) {
      if (SDL_WaitEventTimeout(&e, 500)) {
        handleEvent(e, state);
        framesToDraw = 3;
      }
    }
    while (SDL_PollEvent(&e)) {
      handleEvent(e, state);
      framesToDraw = 3;
    }
    if (framesToDraw == 0 || state.outcome() != DialogOutcome::Running) continue;
    --framesToDraw;
    const bool scroll = drawnRevision != state.selectionRevision();
    drawnRevision = state.selectionRevision();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    drawDialog(state, banner, scroll);
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
    // A change made by this frame (a click) gets a frame of its own.
    if (drawnRevision != state.selectionRevision()) framesToDraw = std::max(framesToDraw, 1);
  }

  if (banner != 0) glDeleteTextures(1, &banner);
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  // The close request and the keys that ended the dialog must not reach the
  // show's window, whose event handling would end the program.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // The video subsystem stays up for the show's window: quitting SDL's X11
  // video and initialising it again at once fails now and then ("x11 not
  // available", about one time in ten here), which would leave the viewer
  // without a show after pressing "start".

  if (state.outcome() == DialogOutcome::Exit) return SetupDialogResult::Exit;
  settings = state.settings();
  return SetupDialogResult::Start;
}

}  // namespace pelmar
