// Lit test scenes: a camera at (0, 0, 3) looking at a tessellated plane
// (z = 0, facing +z), lights hung above it, pixel helpers for that view and
// a way to write the frames out for looking at them.
#pragma once
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "../render/plain_operators.h"
#include "../render/render_test_support.h"
#include "scene/camera.h"
#include "scene/mesh_to_scene.h"
#include "scene/scene_structure.h"

namespace pelmar::testing {

// A TestMesh whose vertices get tangent +x and binormal +y.
class GridMesh : public TestMesh {
 public:
  void setTangentFrame() {
    for (MeshVertex& v : mesh_.vertices) {
      v.tangent = {1, 0, 0};
      v.binormal = {0, 1, 0};
    }
  }
};

// A camera over a SceneAdd of lights, then geometry; owns every operator.
class LitScene {
 public:
  LitScene() : camera_(make<Camera>()), world_(make<SceneAdd>()) {
    setVec3(camera_, Camera::kPosition, 0, 0, 3);
    setFloat(camera_, Camera::kFieldOfView, 60);
    setFloat(camera_, Camera::kAspect, 1);
    setFloat(camera_, Camera::kNear, 0.5f);
    setFloat(camera_, Camera::kFar, 20);
    camera_.addInput(&world_);
  }

  // Built with the starting values of plain_operators.h.
  template <class T>
  T& make() {
    owned_.push_back(std::make_unique<Plain<T>>());
    return static_cast<T&>(*owned_.back());
  }

  // A light at `position`; `lookDown` turns a spot to look along -z.
  template <class Light>
  Light& addLight(Vec3 position, bool lookDown = false) {
    auto& place = make<SceneTransform>();
    setVec3(place, SceneTransform::kTranslation, position.x, position.y, position.z);
    if (lookDown) setVec3(place, SceneTransform::kScale, 1, 1, -1);
    auto& light = make<Light>();
    place.addInput(&light);
    world_.addInput(&place);
    return light;
  }

  // A square of cells x cells quads, side 2 * half, at height z, facing +z,
  // with tangent +x and binormal +y; added to the world unless told not to.
  MeshToScene& addGrid(float half, int cells, float z, bool toWorld = true) {
    auto& mesh = make<GridMesh>();
    const uint8_t white[4] = {255, 255, 255, 255};
    const float step = 2 * half / cells;
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i)
        mesh.addQuad(-half + i * step, -half + j * step, -half + (i + 1) * step, -half + (j + 1) * step, z, white);
    mesh.setTangentFrame();
    auto& leaf = make<MeshToScene>();
    leaf.addInput(&mesh);
    if (toWorld) world_.addInput(&leaf);
    return leaf;
  }
  // The plane the probes look at: 16 x 16 cells over [-1.5, 1.5], a vertex at
  // the centre.
  MeshToScene& addPlane(bool toWorld = true) { return addGrid(1.5f, 16, 0, toWorld); }

  // Records every render of the world and lets a test look at GL state in a pass.
  ProbeScene& addProbe() {
    auto& probe = make<ProbeScene>();
    world_.addInput(&probe);
    return probe;
  }

  Camera& root() { return camera_; }
  SceneAdd& world() { return world_; }

 private:
  std::vector<std::unique_ptr<Operator>> owned_;
  Camera& camera_;
  SceneAdd& world_;
};

// Pixel column (or row) of a point of the plane z = 0 seen by the camera of
// LitScene on the 64 x 64 window: half the view is 3 * tan(60°) / 2 wide.
inline int pixelOf(float world) { return int(std::lround(31.5f + 32 * world / (1.5f * std::sqrt(3.0f)))); }

// Expected 8-bit value of GL's lighting of the default material (ambient
// 0.2, diffuse 0.8) under the default light-model ambient (0.2).
inline int litValue(float diffuseTerm) { return int(std::lround(255 * (0.04f + 0.8f * diffuseTerm))); }

// The RGB channels within `tolerance`; the window's alpha is not looked at.
inline ::testing::AssertionResult nearRGB(RGBA got, RGBA want, int tolerance) {
  got.a = want.a = 255;
  return near(got, want, tolerance);
}
inline RGBA grey(int v) { return {v, v, v, 255}; }

// Writes `img` to $PELMAR_TEST_PICTURES/<name>.png when that is set, so the
// frames can be looked at.
inline void savePicture(const std::string& name, const Image& img) {
  const char* dir = std::getenv("PELMAR_TEST_PICTURES");
  if (!dir) return;
  std::vector<uint8_t> rows(img.rgba.size());
  const size_t stride = size_t(img.width) * 4;
  for (int y = 0; y < img.height; ++y)
    std::copy_n(&img.rgba[size_t(img.height - 1 - y) * stride], stride, &rows[size_t(y) * stride]);
  std::string error;
  EXPECT_TRUE(writePng(std::string(dir) + "/" + name + ".png", img.width, img.height, rows, error)) << error;
}

}  // namespace pelmar::testing
