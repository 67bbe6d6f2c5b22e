// Frame time of a lit scene at 640 x 360 on the headless context with 0, 1,
// 2 and 3 shadow-casting spot lights, and beside it the bare GL work of the
// same frame: the same lights, depth-map passes, normal-mapper program,
// textures, uniforms and draws issued directly, without the graph. The
// scene: a normal-mapped floor (base and normal maps generated from noise)
// with two boxes, lit by three spot lights of which the first N cast shadows.
// Printed after the run, per N: both frame times, the engine's overhead as a
// share of its frame, and the share of the frame that the shadow passes take
// (the time added over N = 0, as a share of the frame).
//
// [scene] [show setup] [the same frame in bare GL] [paired timing] [agreement check] [main]
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "base/math.h"
#include "gpu/program.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "mesh/mesh_operator.h"
#include "platform/png_write.h"
#include "platform/window.h"
#include "render/render_operator.h"
#include "shaders/scene_normal_mapper_frag.h"
#include "shaders/scene_normal_mapper_vert.h"
#include "show/compiler.h"
#include "show/show_binary.h"
#include "graph_probe.h"
#include "render/show_frame.h"

namespace pelmar {
namespace {

// The frame size serves the headless window, both viewports and the pixel read-back; 640 / 360 is
// the same 16:9 as kAspect.
constexpr int kWidth = 640, kHeight = 360;

// ---------------------------------------------------------------------------
// [scene]

// Three spots 5 to 6 above the floor, each turned so that +z points at the
// origin (rotation = Euler angles of the SceneTransform above the light).
struct Spot {
  Vec3 position, rotation;
};
// Index i of a spot fixes everything the bare frame gives it: GL_LIGHT0 + i, depth framebuffer i
// and texture unit 2 + i. The first `shadowed` entries are the ones that cast.
const Spot kSpots[3] = {
    {{-4, 5, 1}, {0.881f, 1.816f, 0}},
    {{4, 5, 2}, {0.841f, -2.034f, 0}},
    {{0, 6, -4}, {0.983f, 0, 0}},
};
// Written both into the show source and into the bare GL calls, so both paths draw with equal
// values. kCutoff is the spot's half-angle in degrees; the depth pass uses twice it, 70, as its
// field of view.
constexpr float kCutoff = 35, kExponent = 2, kDiffuse = 0.6f, kOffsetFactor = 2, kOffsetUnits = 4;
// Side of each square depth map: the lights' shadowMapSize in the show, and the size of the bare
// depth and colour textures.
constexpr int kMapSize = 1024;
// Goes to the normal mapper's parallax param in the show and to both components of parallaxScale
// in the bare frame.
constexpr float kParallax = 0.04f;
const Vec3 kEye = {-1.5f, 3.6f, 7.5f}, kCentre = {0, 0.4f, 0};
// With these values the bare frustum's half height is kNear * tan(45°) * 0.5 = 0.5, and its half
// width is 0.5 * 16 / 9 ≈ 0.889.
constexpr float kFieldOfView = 45, kAspect = 16.0f / 9.0f, kNear = 1, kFar = 40;
// Turned back into bytes for the show by lround(x * 255): 0x10 / 255 * 255 rounds to 16, so the
// show's clear colour is "#101824FF".
constexpr float kBackground[3] = {0x10 / 255.0f, 0x18 / 255.0f, 0x24 / 255.0f};

struct Box {
  Vec3 translation, rotation, scale;
  uint8_t diffuse[3];
};
// Both boxes draw the one Cube mesh (2 x 2 x 2 segments, size 1); they differ only in transform
// and diffuse colour.
const Box kBoxes[2] = {
    {{-0.6f, 0.6f, 0.2f}, {0, 0.5f, 0}, {1.2f, 1.2f, 1.2f}, {0x3C, 0x8C, 0xDC}},
    {{1.3f, 0.9f, -1.2f}, {0, -0.3f, 0}, {0.9f, 1.8f, 0.9f}, {0xDC, 0x5A, 0x3C}},
};
// A quarter turn about x in radians, applied to the floor by the show's SceneTransform and by
// composeTRS in the bare frame.
const Vec3 kFloorRotation = {-1.5708f, 0, 0};

// Formats a vector as a JSON array; %.9g keeps enough digits to round-trip a float, so the graph
// reads the same values the bare frame uses directly.
std::string vec(const Vec3& v) {
  char s[96];
  std::snprintf(s, sizeof s, "[%.9g, %.9g, %.9g]", v.x, v.y, v.z);
  return s;
}

// The show source of the scene with the first `shadowed` spots casting.
std::string sceneSource(int shadowed) {
  // Each light ends in ",\n" because the normal mapper follows the lights in the same SceneAdd
  // inputs array.
  std::string lights;
  for (int i = 0; i < 3; ++i) {
    char params[512];
    std::snprintf(params, sizeof params,
                  R"({"ambient": "#000000FF", "diffuse": "#FFFFFFFF", "specular": "#000000FF",
                      "intensity": [0, %.9g, 0], "attenuation": [1, 0, 0], "cutoff": %.9g,
                      "exponent": %.9g, "enabled": 1, "castShadow": %d, "shadowMapSize": %d,
                      "offsetFactor": %.9g, "offsetUnits": %.9g})",
                  kDiffuse, kCutoff, kExponent, i < shadowed ? 1 : 0, kMapSize, kOffsetFactor, kOffsetUnits);
    // Each spot is a SceneSpotLight under a SceneTransform, so the light sits at that transform's
    // origin; the bare frame reproduces this by multiplying composeTRS onto the modelview and
    // placing the light at (0, 0, 0).
    lights += R"({"type": "SceneTransform", "params": {"translation": )" + vec(kSpots[i].position) +
              R"(, "rotation": )" + vec(kSpots[i].rotation) + R"(}, "inputs": [{"type": "SceneSpotLight", "params": )" +
              params + "}]},\n";
  }
  // Each box starts with a comma because the boxes follow the normal mapper entry in the SceneAdd
  // inputs.
  std::string boxes;
  for (const Box& b : kBoxes) {
    char colour[16];
    // The first box gives "#3C8CDCFF": ten characters and the terminator fit in 16.
    std::snprintf(colour, sizeof colour, "#%02X%02X%02XFF", b.diffuse[0], b.diffuse[1], b.diffuse[2]);
    boxes += R"(,{"type": "Material", "params": {"ambient": "#404040FF", "diffuse": ")" + std::string(colour) +
             R"(", "specular": "#000000FF", "emission": "#000000FF"},
                "inputs": [{"type": "SceneTransform", "params": {"translation": )" +
             vec(b.translation) + R"(, "rotation": )" + vec(b.rotation) + R"(, "scale": )" + vec(b.scale) +
             R"(}, "inputs": [{"type": "MeshToScene", "inputs": [
                  {"type": "Cube", "params": {"segments": [2, 2, 2], "size": [1, 1, 1]}}]}]}]})";
  }
  // The camera does not clear ("clearFlags": 0); the screen clip's RenderTarget does the clearing,
  // matched by the glClear at the top of drawBareFrame.
  char camera[512];
  std::snprintf(camera, sizeof camera,
                R"({"position": %s, "target": %s, "fieldOfView": %.9g, "zoom": [1, 1],
                    "aspect": %.9g, "near": %.9g, "far": %.9g, "clearFlags": 0})",
                vec(kEye).c_str(), vec(kCentre).c_str(), kFieldOfView, kAspect, kNear, kFar);
  char background[16];
  std::snprintf(background, sizeof background, "#%02X%02X%02XFF", int(std::lround(kBackground[0] * 255)),
                int(std::lround(kBackground[1] * 255)), int(std::lround(kBackground[2] * 255)));
  char parallax[32];
  std::snprintf(parallax, sizeof parallax, "%.9g", kParallax);
  // Two timeline tracks, the screen target and the scene, both spanning 0 to 1000, so time 1.0
  // used everywhere here draws both.
  return R"({"graph": [
    {"type": "RenderTarget", "id": "screen",
     "params": {"mode": 0, "clearFlags": 3, "clearColor": ")" +
         std::string(background) + R"("}},
    {"type": "SceneToRender", "id": "scene", "inputs": [
      {"type": "Camera", "params": )" +
         camera + R"(, "inputs": [
        {"type": "ZBuffer", "params": {"depthMode": 0, "depthFunc": 515}, "inputs": [
          {"type": "SceneAdd", "inputs": [)" +
         lights + R"(
            {"type": "SceneNormalMapper", "params": {"parallax": )" +
         parallax +
         R"(, "vertexColorIntensity": 0}, "inputs": [
              {"type": "SceneTransform", "params": {"rotation": )" +
         vec(kFloorRotation) + R"(}, "inputs": [
                {"type": "MeshToScene", "inputs": [
                  {"type": "MeshCalcTBNSpace", "inputs": [
                    {"type": "Plane", "params": {"gridPoints": [9, 9], "size": [10, 10]}}]}]}]},
              {"type": "BitmapToRender", "params": {"magFilter": 9729, "mipmaps": 1,
                                                     "mipmapMinFilter": 9987, "is2D": 1},
               "inputs": [{"type": "PerlinNoise", "params": {"persistence": 140, "octaves": 5,
                  "seed": 7, "tiling": 1, "low": "#4A4036FF", "high": "#E0D2B4FF"}}]},
              {"type": "BitmapToRender", "params": {"magFilter": 9729, "mipmaps": 0, "is2D": 1},
               "inputs": [{"type": "NormalMap", "params": {"strength": 3}, "inputs": [
                  {"type": "PerlinNoise", "params": {"persistence": 110, "octaves": 4, "seed": 3,
                   "tiling": 1, "low": "#000000FF", "high": "#FFFFFFFF"}}]}]}]})" +
         boxes + R"(]}]}]}]}],
  "timeline": [[{"operator": "screen", "start": 0, "end": 1000}],
               [{"operator": "scene", "start": 0, "end": 1000}]]})";
}

// ---------------------------------------------------------------------------
// [show setup]

// What the bare frame needs of its own: a program built from the same shader
// text, and a depth-map framebuffer per spot.
struct BareObjects {
  GLuint program = 0;
  // Locations stay -1 until makeBareObjects looks them up; GL ignores glUniform calls at location
  // -1, so a uniform the program lacks does not stop the draw.
  GLint base = -1, normalMap = -1, parallaxScale = -1, vertexColorIntensity = -1, numLights = -1, scale = -1,
        lightProjTCamera = -1, shadowEnabled = -1, shadowMap[3] = {-1, -1, -1}, fogEnabled = -1, tangent = -1,
        binormal = -1;
  // One framebuffer with colour and depth textures per spot index; all three are made once,
  // whether or not that spot casts in the current run.
  GLuint framebuffer[3] = {}, colour[3] = {}, depth[3] = {};
};

struct LitBench {
  std::unique_ptr<HeadlessWindow> window;
  std::unique_ptr<Graph> graph;
  // -1 matches no count from 0 to 3, so the first litBench call always loads a graph.
  int shadowed = -1;
  // Handed to drawShowFrame on each call and emptied together with the graph when another shadow
  // count is loaded.
  std::vector<TimelineClip*> clips;
  // These four are looked up in the built graph after its first draw, and are what the bare frame
  // draws and samples.
  const MeshData* floor = nullptr;
  const MeshData* cube = nullptr;
  GLuint baseTexture = 0, normalTexture = 0;
  BareObjects bare;
  std::string error;
};

// Returns the shader without checking its compile status; a failure shows up later as missing
// locations in makeBareObjects.
GLuint compile(GLenum stage, const char* text) {
  const GLEntryPoints& g = gl();
  const GLuint shader = g.glCreateShader(stage);
  g.glShaderSource(shader, 1, &text, nullptr);
  g.glCompileShader(shader);
  return shader;
}

// Needs a current context with entry points loaded; called once, from litBench's initialiser,
// before any graph exists.
void makeBareObjects(BareObjects& b, std::string& error) {
  const GLEntryPoints& g = gl();
  b.program = g.glCreateProgram();
  g.glAttachShader(b.program, compile(GL_VERTEX_SHADER, scene_normal_mapper_vert));
  g.glAttachShader(b.program, compile(GL_FRAGMENT_SHADER, scene_normal_mapper_frag));
  g.glLinkProgram(b.program);
  auto u = [&](const char* name) { return g.glGetUniformLocation(b.program, name); };
  b.base = u("base");
  b.normalMap = u("normalMap");
  b.parallaxScale = u("parallaxScale");
  b.vertexColorIntensity = u("vertexColorIntensity");
  b.numLights = u("numLights");
  b.scale = u("scale");
  b.lightProjTCamera = u("lightProjTCamera");
  b.shadowEnabled = u("shadowEnabled");
  // One sampler per spot, set in drawSceneContents to units 2, 3 and 4.
  b.shadowMap[0] = u("ShadowMap0");
  b.shadowMap[1] = u("ShadowMap1");
  b.shadowMap[2] = u("ShadowMap2");
  b.fogEnabled = u("fogEnabled");
  // The tangent frame is fed as generic attributes, set per draw in drawMesh.
  b.tangent = g.glGetAttribLocation(b.program, "tangent");
  b.binormal = g.glGetAttribLocation(b.program, "binormal");
  // A program that did not link has no locations.
  if (b.tangent < 0 || b.binormal < 0 || b.base < 0 || b.lightProjTCamera < 0)
    error = "the normal mapper's program did not build";

  // Depth maps laid out as the engine's: RGBA8 colour and a depth texture,
  // the depth read through shadow samplers only.
  for (int i = 0; i < 3; ++i) {
    g.glGenFramebuffersEXT(1, &b.framebuffer[i]);
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, b.framebuffer[i]);
    glGenTextures(1, &b.colour[i]);
    glBindTexture(GL_TEXTURE_2D, b.colour[i]);
    // The colour attachment is never read by the bare frame; it is there so the framebuffer
    // matches the engine's layout.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kMapSize, kMapSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, b.colour[i], 0);
    glGenTextures(1, &b.depth[i]);
    glBindTexture(GL_TEXTURE_2D, b.depth[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, kMapSize, kMapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With compare mode on, sampling the depth texture through a shadow sampler returns the LEQUAL
    // comparison against the texture coordinate's r, not the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, b.depth[i], 0);
  }
  // Unbinding leaves the window framebuffer and no texture bound, so the first graph frame starts
  // from default bindings.
  glBindTexture(GL_TEXTURE_2D, 0);
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// The headless context, and the scene's graph with `shadowed` casting spots
// (loaded again when another count is asked for).
LitBench& litBench(int shadowed) {
  // Runs once: the context and the bare objects live across every shadow count, while the graph
  // below is rebuilt per count.
  static LitBench b = [] {
    LitBench s;
    s.window = createHeadless(kWidth, kHeight, s.error);
    if (!s.window) return s;
    std::vector<std::string> missing;
    if (!loadGLEntryPoints(missing, s.window->procAddress())) {
      s.error = "GL entry points missing";
      s.window.reset();
      return s;
    }
    makeBareObjects(s.bare, s.error);
    return s;
  }();
  // An error, once set, is returned on every later call, so a failed load stops all later counts;
  // asking for the loaded count again returns without reloading.
  if (!b.error.empty() || b.shadowed == shadowed) return b;

  b.graph.reset();
  b.clips.clear();
  DemoContext::reset();
  // The screen size is set again after the reset and before the load.
  DemoContext::instance().setScreenSize(kWidth, kHeight);
  show::CompileResult compiled = show::compileSource(sceneSource(shadowed), "lit_frame.json");
  if (!compiled.show) {
    b.error = "cannot compile the scene: " + compiled.errors.front().text();
    return b;
  }
  GraphLoader loader;
  if (!loader.openData(show::encodeShow(*compiled.show)) || !loader.loadMain()) {
    b.error = loader.error();
    return b;
  }
  b.graph = loader.takeGraph();
  // Recorded only after a successful load, so a failed load is retried on the next call rather
  // than taken as loaded.
  b.shadowed = shadowed;
  setFrameLoopState();
  // Time 1.0 is also the time the timing loop and the agreement check draw.
  drawShowFrame(1.0f, b.clips);  // uploads, meshes and depth maps are made now
  // The floor comes from MeshCalcTBNSpace, whose output carries the tangents and binormals the
  // program reads; meshOf returns the first Cube, which both boxes share.
  b.floor = meshOf(*b.graph, TypeIds::MeshCalcTBNSpace);
  b.cube = meshOf(*b.graph, TypeIds::Cube);
  // uploadOf matches on a BitmapToRender's first input, so the PerlinNoise under NormalMap is not
  // picked for the base map: it feeds NormalMap, not a BitmapToRender.
  b.baseTexture = uploadOf(*b.graph, TypeIds::PerlinNoise);
  b.normalTexture = uploadOf(*b.graph, TypeIds::NormalMap);
  if (!b.floor || !b.cube || !b.baseTexture || !b.normalTexture)
    b.error = "the scene lacks the floor, the cube or one of its maps";
  return b;
}

// ---------------------------------------------------------------------------
// [the same frame in bare GL]

constexpr GLsizei kStride = sizeof(MeshVertex);

const char* at(const MeshVertex* v, size_t offset) { return reinterpret_cast<const char*>(v) + offset; }

// Quads of a mesh with positions, normals and colours; with `floor`, also
// uv0 on unit 0 and the tangent frame for the program.
void drawMesh(const LitBench& s, const MeshData& m, bool floor) {
  const GLEntryPoints& g = gl();
  // Only the quad run of the mesh is drawn, starting at quadStart.
  const MeshVertex* v = m.vertices.data() + m.quadStart();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, at(v, offsetof(MeshVertex, position)));
  glNormalPointer(GL_FLOAT, kStride, at(v, offsetof(MeshVertex, normal)));
  glColorPointer(4, GL_UNSIGNED_BYTE, kStride, at(v, offsetof(MeshVertex, color)));
  if (floor) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, at(v, offsetof(MeshVertex, uv0)));
    // Called while the normal mapper program is in use: drawSceneContents binds it before drawing
    // the floor.
    g.glUniform3f(s.bare.scale, 1, 1, 1);
    // The casts rely on the check in makeBareObjects: a negative location sets the error and the
    // run is skipped before any draw.
    g.glVertexAttribPointer(GLuint(s.bare.tangent), 3, GL_FLOAT, GL_FALSE, kStride,
                            at(v, offsetof(MeshVertex, tangent)));
    g.glVertexAttribPointer(GLuint(s.bare.binormal), 3, GL_FLOAT, GL_FALSE, kStride,
                            at(v, offsetof(MeshVertex, binormal)));
    g.glEnableVertexAttribArray(GLuint(s.bare.tangent));
    g.glEnableVertexAttribArray(GLuint(s.bare.binormal));
  }
  // Four vertices per quad: quadCount 64 draws 256 vertices.
  glDrawArrays(GL_QUADS, 0, 4 * m.quadCount);
  // Arrays are turned off again so the boxes, drawn after the program is released, see no stale
  // floor attributes.
  if (floor) {
    g.glDisableVertexAttribArray(GLuint(s.bare.tangent));
    g.glDisableVertexAttribArray(GLuint(s.bare.binormal));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Reads the current matrix of the given stack in GL's column-major order, the order Matrix4::m is
// passed back to GL in.
Matrix4 readMatrix(GLenum which) {
  Matrix4 m;
  glGetFloatv(which, m.m);
  return m;
}

// The floor through the program, then the boxes in their materials. In the
// draw pass the floor reads the depth maps of the casting spots.
void drawSceneContents(const LitBench& s, bool drawPass, const Matrix4* shadowMatrices, const Matrix4& cameraToWorld) {
  const GLEntryPoints& g = gl();
  const BareObjects& b = s.bare;
  g.glUseProgram(b.program);
  glEnable(GL_TEXTURE_2D);
  g.glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, s.normalTexture);
  g.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.baseTexture);
  // Texture units: 0 base map, 1 normal map, 2 to 4 the spots' depth maps.
  g.glUniform1i(b.base, 0);
  g.glUniform1i(b.normalMap, 1);
  g.glUniform2f(b.parallaxScale, kParallax, kParallax);  // a square normal map
  g.glUniform1f(b.vertexColorIntensity, 0);
  // All three lights light the floor whether or not they cast; shadowEnabled decides which maps
  // are read.
  g.glUniform1i(b.numLights, 3);
  g.glUniform1i(b.fogEnabled, 0);
  // Uploaded as arrays of 8; slots past the casting spots keep the identity matrix and flag 0.
  Matrix4 matrices[8];
  GLint flags[8] = {};
  for (Matrix4& m : matrices) m = kIdentity;
  // Scale by 0.5 then shift by 0.5 (column-major translation in m[12..14]) maps clip coordinates
  // -1..1 to texture range 0..1: x = -1 becomes 0, x = 1 becomes 1.
  Matrix4 bias = kIdentity;
  bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
  bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
  for (int i = 0; i < 3; ++i) {
    // Each sampler is pointed at its unit even when its spot is not bound, so no two samplers
    // share a unit.
    g.glUniform1i(b.shadowMap[i], 2 + i);
    // The depth pass binds no maps: the map being written must not be read at the same time.
    if (!drawPass || i >= s.shadowed) continue;
    flags[i] = 1;
    g.glActiveTexture(GL_TEXTURE2 + GLenum(i));
    glBindTexture(GL_TEXTURE_2D, b.depth[i]);
    // Takes an eye-space position back to world (cameraToWorld), into the light's clip space, then
    // into 0..1 map coordinates.
    matrices[i] = bias * shadowMatrices[i] * cameraToWorld;
  }
  g.glActiveTexture(GL_TEXTURE0);
  g.glUniformMatrix4fv(b.lightProjTCamera, 8, GL_FALSE, matrices[0].m);
  g.glUniform1iv(b.shadowEnabled, 8, flags);

  glPushMatrix();
  // The same transform the show puts above the floor's MeshToScene.
  glMultMatrixf(composeTRS({0, 0, 0}, kFloorRotation, {1, 1, 1}).m);
  drawMesh(s, *s.floor, true);
  glPopMatrix();

  for (int i = 0; i < 3; ++i) {
    if (!flags[i]) continue;
    g.glActiveTexture(GL_TEXTURE2 + GLenum(i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  g.glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  g.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  g.glUseProgram(0);

  // Grey ambient 0x40 and black specular and emission are the values the boxes' Material params
  // give in the show.
  const float grey[4] = {0x40 / 255.0f, 0x40 / 255.0f, 0x40 / 255.0f, 1}, black[4] = {0, 0, 0, 1};
  for (const Box& box : kBoxes) {
    const float diffuse[4] = {box.diffuse[0] / 255.0f, box.diffuse[1] / 255.0f, box.diffuse[2] / 255.0f, 1};
    // Pushing the lighting bit keeps one box's material from leaking into the next.
    glPushAttrib(GL_LIGHTING_BIT);
    glMaterialfv(GL_FRONT, GL_AMBIENT, grey);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 16);
    glPushMatrix();
    glMultMatrixf(composeTRS(box.translation, box.rotation, box.scale).m);
    drawMesh(s, *s.cube, false);
    glPopMatrix();
    glPopAttrib();
  }
}

// The scene's frame: the window cleared, the lights set in the camera's
// view, one depth pass per casting spot, then the visible drawing.
void drawBareFrame(const LitBench& s) {
  const GLEntryPoints& g = gl();
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
  // Matches the screen clip's RenderTarget clear, in the same background colour.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Both matrix stacks and all attributes are pushed so the frame leaves GL as it found it before
  // the next graph frame.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(kEye.x, kEye.y, kEye.z, kCentre.x, kCentre.y, kCentre.z, 0, 1, 0);
  // The modelview after gluLookAt maps world to camera; invertRigid inverts it in place, which
  // holds because lookAt yields only rotation and translation.
  Matrix4 cameraToWorld = readMatrix(GL_MODELVIEW_MATRIX);
  invertRigid(cameraToWorld);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);

  // Lights, each at the origin of its frame looking along +z.
  const float origin[4] = {0, 0, 0, 1}, alongZ[4] = {0, 0, 1, 0}, none[4] = {0, 0, 0, 1};
  const float diffuse[4] = {kDiffuse, kDiffuse, kDiffuse, 1};
  for (int i = 0; i < 3; ++i) {
    const GLenum light = GL_LIGHT0 + GLenum(i);
    glPushMatrix();
    // GL transforms a light's position and spot direction by the modelview current when they are
    // set, so each light is fixed in the camera's view with its own TRS applied.
    glMultMatrixf(composeTRS(kSpots[i].position, kSpots[i].rotation, {1, 1, 1}).m);
    glLightfv(light, GL_POSITION, origin);
    glLightfv(light, GL_AMBIENT, none);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, none);
    glLightf(light, GL_CONSTANT_ATTENUATION, 1);
    glLightf(light, GL_LINEAR_ATTENUATION, 0);
    glLightf(light, GL_QUADRATIC_ATTENUATION, 0);
    glLightf(light, GL_SPOT_CUTOFF, kCutoff);
    glLightf(light, GL_SPOT_EXPONENT, kExponent);
    glLightfv(light, GL_SPOT_DIRECTION, alongZ);
    glEnable(light);
    glPopMatrix();
  }
  glEnable(GL_LIGHTING);

  // Depth maps.
  Matrix4 shadowMatrices[3] = {kIdentity, kIdentity, kIdentity};
  // One depth pass per casting spot; with shadowed 0 no pass runs and shadowMatrices stay
  // identity, unused.
  for (int i = 0; i < s.shadowed; ++i) {
    const Vec3 p = kSpots[i].position;
    // The light's +z after its rotation, the direction its spot points; the pass looks from p
    // along it.
    const Vec3 d = transformPoint(rotationFromEuler(kSpots[i].rotation), {0, 0, 1});
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.bare.framebuffer[i]);
    glViewport(0, 0, kMapSize, kMapSize);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDepthMask(GL_TRUE);
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A square map seen through twice the cutoff (70°), so the whole cone fits in the depth map.
    gluPerspective(2.0 * kCutoff, 1.0, 0.1, 1000.0);
    const Matrix4 projection = readMatrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(p.x, p.y, p.z, p.x + d.x, p.y + d.y, p.z + d.z, 0, 1, 0);
    // World to the light's clip space; drawSceneContents later adds the bias and the
    // camera-to-world step.
    shadowMatrices[i] = projection * readMatrix(GL_MODELVIEW_MATRIX);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Colour writes are off: the pass fills only the depth texture.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The offset pushes stored depths back so lit surfaces do not shadow themselves when compared.
    glPolygonOffset(kOffsetFactor, kOffsetUnits);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The same geometry and program as the visible pass, with no shadow maps read.
    drawSceneContents(s, false, shadowMatrices, cameraToWorld);
    // Popping restores the camera modelview and the attributes, including the viewport and colour
    // mask; the projection is loaded afresh below.
    glPopMatrix();
    glPopAttrib();
  }
  g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(0, 0, kWidth, kHeight);

  // The visible drawing.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float halfHeight = kNear * std::tan(kFieldOfView * PI / 180.0f) * 0.5f;
  glFrustum(-kAspect * halfHeight, kAspect * halfHeight, -halfHeight, halfHeight, kNear, kFar);
  glMatrixMode(GL_MODELVIEW);
  // The modelview still holds the camera's lookAt from before the depth passes.
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  drawSceneContents(s, true, shadowMatrices, cameraToWorld);

  // Pops in the reverse order of the pushes at the top of the frame.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

// ---------------------------------------------------------------------------
// [paired timing]

// Each iteration draws the frame twice, through the graph and in bare GL,
// each finished with glFinish and timed on the wall clock; alternating keeps
// a changing machine load from favouring either.
void BM_LitFrameAndBareFrame(benchmark::State& state) {
  // DenseRange gives 0 to 3; litBench reloads the graph whenever the count changes between runs.
  LitBench& s = litBench(int(state.range(0)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  double graphSeconds = 0, bareSeconds = 0, graphCpu = 0, bareCpu = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    // The scene has no animation, so each iteration draws time 1.0, the time the agreement check
    // compared.
    drawShowFrame(1.0f, s.clips);
    const double cpuGraph = threadCpuSeconds();
    // glFinish before reading the clock puts the rasteriser's work for the graph frame inside its
    // half of the time.
    glFinish();
    const auto middle = Clock::now();
    const double cpuMiddle = threadCpuSeconds();
    drawBareFrame(s);
    const double cpuBare = threadCpuSeconds();
    glFinish();
    const auto end = Clock::now();
    graphSeconds += std::chrono::duration<double>(middle - start).count();
    bareSeconds += std::chrono::duration<double>(end - middle).count();
    graphCpu += cpuGraph - cpuStart;
    bareCpu += cpuBare - cpuMiddle;
    ++frames;
  }
  const double n = double(frames);
  state.counters["graph_ms"] = 1000 * graphSeconds / n;
  state.counters["bare_ms"] = 1000 * bareSeconds / n;
  // Graph 4 ms and bare 3 ms give 100 * 1 / 4 = 25 %.
  state.counters["overhead_pct"] = 100 * (graphSeconds - bareSeconds) / graphSeconds;
  // Main-thread time spent issuing the frame (the rasteriser's threads and
  // the wait for them left out): where the engine's own work shows.
  state.counters["graph_issue_ms"] = 1000 * graphCpu / n;
  state.counters["bare_issue_ms"] = 1000 * bareCpu / n;
}

// Four runs, one per shadow count, each repeated 3 times so the reporter can take medians.
BENCHMARK(BM_LitFrameAndBareFrame)
    ->ArgName("shadowed")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Repetitions(3);

// ---------------------------------------------------------------------------
// [agreement check]

// Share of pixels that differ by more than 8 in any channel between the
// graph's frame and the bare frame: the bare frame must draw the same
// picture for the comparison to mean anything.
double differingShare(LitBench& s) {
  drawShowFrame(1.0f, s.clips);
  const std::vector<uint8_t> viaGraph = readPixels(kWidth, kHeight);
  drawBareFrame(s);
  const std::vector<uint8_t> bare = readPixels(kWidth, kHeight);
  // With PELMAR_BENCH_PICTURES set, both frames are written as lit_N_graph.png and lit_N_bare.png
  // in that directory.
  if (const char* dir = std::getenv("PELMAR_BENCH_PICTURES")) {
    std::string error;
    const std::string stem = std::string(dir) + "/lit_" + std::to_string(s.shadowed);
    writePng(stem + "_graph.png", kWidth, kHeight, viaGraph, error);
    writePng(stem + "_bare.png", kWidth, kHeight, bare, error);
  }
  return shareOfDifferingPixels(bare, viaGraph);
}

// Keeps the medians of the repetitions per shadow count.
class LitReporter : public benchmark::ConsoleReporter {
 public:
  struct Medians {
    double graph = 0, bare = 0, graphIssue = 0, bareIssue = 0;
  };
  // Keeps only median aggregate rows; the count is read from the run name, where "shadowed:2"
  // gives 2 (the 9 skipped characters are "shadowed:").
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const std::string name = r.run_name.str();
      const size_t arg = name.find("shadowed:");
      if (arg == std::string::npos) continue;
      const int shadowed = std::atoi(name.c_str() + arg + 9);
      medians[shadowed] = {r.counters.at("graph_ms"), r.counters.at("bare_ms"), r.counters.at("graph_issue_ms"),
                           r.counters.at("bare_issue_ms")};
    }
  }
  // Keyed by shadow count; the ordered map makes the table print from 0 to 3.
  std::map<int, Medians> medians;
};

}  // namespace
}  // namespace pelmar

// [main]
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The agreement check for every count runs before timing; since an error sticks in litBench, the
  // first failure ends the loop.
  for (int shadowed = 0; shadowed <= 3; ++shadowed) {
    pelmar::LitBench& s = pelmar::litBench(shadowed);
    if (!s.error.empty()) {
      std::printf("%s\n", s.error.c_str());
      break;
    }
    std::printf("%d shadowed: the bare frame differs from the graph's in %.3f %% of pixels\n", shadowed,
                100 * pelmar::differingShare(s));
  }
  pelmar::LitReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nshadowed  graph ms  bare ms  overhead  shadow share (graph / bare)  issue ms (graph / bare)\n");
  // The N = 0 row is the baseline for the shadow share; without it the shares print as 0.
  const auto none = reporter.medians.find(0);
  for (const auto& [shadowed, m] : reporter.medians) {
    const bool base = none != reporter.medians.end();
    // Graph 5 ms at N = 2 against 4 ms at N = 0 gives 100 * 1 / 5 = 20 % of the frame spent on
    // shadow passes.
    const double graphShare = base ? 100 * (m.graph - none->second.graph) / m.graph : 0;
    const double bareShare = base ? 100 * (m.bare - none->second.bare) / m.bare : 0;
    std::printf("%8d  %8.3f  %7.3f  %7.1f %%  %11.1f %% / %5.1f %%  %14.3f / %.3f\n", shadowed, m.graph, m.bare,
                100 * (m.graph - m.bare) / m.graph, graphShare, bareShare, m.graphIssue, m.bareIssue);
  }
  benchmark::Shutdown();
  return 0;
}
