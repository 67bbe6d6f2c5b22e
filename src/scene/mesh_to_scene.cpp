// Mesh drawing: vertex runs and the MeshToScene operator.
#include "scene/mesh_to_scene.h"

#include <cstddef>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/uniforms.h"
#include "graph/params.h"
#include "mesh/mesh_operator.h"

namespace pelmar {

namespace {
constexpr GLsizei kStride = sizeof(MeshVertex);

const char* at(const MeshVertex* first, size_t offset) { return reinterpret_cast<const char*>(first) + offset; }
}  // namespace

void drawVertexRun(const SceneRenderContext& context, const MeshVertex* first, int32_t count, GLenum primitive) {
  if (count <= 0) return;
  const GLEntryPoints& g = gl();
  glVertexPointer(3, GL_FLOAT, kStride, at(first, offsetof(MeshVertex, position)));
  glNormalPointer(GL_FLOAT, kStride, at(first, offsetof(MeshVertex, normal)));
  glColorPointer(4, GL_UNSIGNED_BYTE, kStride, at(first, offsetof(MeshVertex, color)));

  for (int unit = 0; unit < 2; ++unit) {
    const TextureUnitState& state = context.textureUnits[unit];
    if (!state.enabled) continue;
    g.glClientActiveTexture(GL_TEXTURE0 + unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const size_t uv = state.uvSet >= 1 ? offsetof(MeshVertex, uv1) : offsetof(MeshVertex, uv0);
    glTexCoordPointer(2, GL_FLOAT, kStride, at(first, uv));
    if (state.samplerLocation >= 0) gpu::setUniform(state.samplerLocation, GLint(unit));
  }
  // Fog is decided per draw: a Fog between the wrapper and this mesh has
  // switched it on (or a state bracket off) since the wrapper began.
  if (context.fogLocation >= 0) gpu::setUniform(context.fogLocation, GLint(glIsEnabled(GL_FOG) ? 1 : 0));
  if (context.tangentAttributes) {
    gpu::setUniform(context.scaleLocation, context.accumulatedScale);
    g.glVertexAttribPointer(GLuint(context.tangentLocation), 3, GL_FLOAT, GL_FALSE, kStride,
                            at(first, offsetof(MeshVertex, tangent)));
    g.glVertexAttribPointer(GLuint(context.binormalLocation), 3, GL_FLOAT, GL_FALSE, kStride,
                            at(first, offsetof(MeshVertex, binormal)));
    g.glEnableVertexAttribArray(GLuint(context.tangentLocation));
    g.glEnableVertexAttribArray(GLuint(context.binormalLocation));
  }

  glDrawArrays(primitive, 0, count);

  if (context.tangentAttributes) {
    g.glDisableVertexAttribArray(GLuint(context.tangentLocation));
    g.glDisableVertexAttribArray(GLuint(context.binormalLocation));
  }
  for (int unit = 0; unit < 2; ++unit) {
    if (!context.textureUnits[unit].enabled) continue;
    g.glClientActiveTexture(GL_TEXTURE0 + unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

MeshOperator* MeshToScene::mesh() const { return inputs.size() == 1 ? inputAs<MeshOperator>(this, 0) : nullptr; }

void MeshToScene::update() {
  if (!beginUpdate()) return;
  if (MeshOperator* m = mesh()) updateIfDirty(m);
}

void MeshToScene::drawPass(SceneRenderContext& context) {
  MeshOperator* source = mesh();
  if (!source || context.pass == PassLights) return;
  update();

  if (param(kBillboard)->getValue() == 1) {
    // Keeps the translation, drops rotation and scale: the mesh faces the
    // viewer at unit scale. Not undone: later siblings see it too, until an
    // enclosing transform pops the matrix.
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    Matrix4 m = readMatrix(GL_MODELVIEW_MATRIX);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m.m[4 * c + r] = c == r ? 1.0f : 0.0f;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.m);
    glMatrixMode(GLenum(matrixMode));
  }

  const MeshData& data = source->mesh();
  // The runs must lie inside the array; a record that breaks that is not drawn.
  const int64_t total = meshVertexTotal(data.pointCount, data.lineCount, data.triangleCount, data.quadCount);
  if (data.pointCount < 0 || data.lineCount < 0 || data.triangleCount < 0 || data.quadCount < 0 ||
      total > int64_t(data.vertices.size()))
    return;

  // The runs select client units for their coordinate arrays; the server
  // unit is not changed by them.
  gpu::ClientUnitScope clientUnit;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);

  const MeshVertex* v = data.vertices.data();
  drawVertexRun(context, v, data.pointCount, GL_POINTS);
  drawVertexRun(context, v + data.lineStart(), 2 * data.lineCount, GL_LINES);
  drawVertexRun(context, v + data.triangleStart(), 3 * data.triangleCount, GL_TRIANGLES);
  drawVertexRun(context, v + data.quadStart(), 4 * data.quadCount, GL_QUADS);

  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace pelmar
