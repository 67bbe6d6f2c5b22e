// Every program the engine builds links, each name it declares resolves and
// each sampler reads its declared unit; every shader file belongs to one of
// them; the shared include works; a program that does not build reports once
// and gives no program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/gl_entry.h"
#include "gpu/program.h"
#include "gpu/quad.h"
#include "gpu/render_texture.h"
#include "graph/catalogue.h"
#include "graph/factory.h"
#include "shaders/all_shaders.h"
#include "support/gl_fixture.h"

extern "C" GLAPI void APIENTRY glGetUniformiv(GLuint program, GLint location, GLint* params);

namespace pelmar::testing {
namespace {

using ShaderGLTest = GLTestBase;

// The classes' programs register as their files are linked: making one
// operator of every class links them all, as in the player.
void linkEveryClass() {
  for (int i = 0; i < catalogueSize(); ++i) (void)create(catalogue()[i].id);
}

TEST_F(ShaderGLTest, EveryRegisteredProgramLinksAndResolvesItsNames) {
  linkEveryClass();
  const std::vector<const gpu::ProgramSource*>& programs = gpu::registeredPrograms();
  ASSERT_FALSE(programs.empty());
  for (const gpu::ProgramSource* source : programs) {
    SCOPED_TRACE(source->className);
    ::testing::internal::CaptureStderr();
    const gpu::GpuProgram& program = gpu::sharedProgram(*source);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(program.ok());
    for (size_t i = 0; i < source->uniforms.size(); ++i) {
      const gpu::UniformSpec& u = source->uniforms[i];
      const GLint location = program.uniform(int(i));
      EXPECT_GE(location, 0) << "uniform " << u.name << " is not in the program";
      if (u.samplerUnit >= 0 && location >= 0) {
        GLint unit = -1;
        ::glGetUniformiv(program.id(), location, &unit);
        EXPECT_EQ(unit, u.samplerUnit) << "sampler " << u.name;
      }
    }
    for (size_t i = 0; i < source->attributes.size(); ++i)
      EXPECT_GE(program.attribute(int(i)), 0) << "attribute " << source->attributes[i];
  }
  // No shader file is left out of the programs (a stage nobody builds would
  // go unchecked).
  std::set<const char*> stages;
  for (const gpu::ProgramSource* source : programs) stages.insert({source->vertex, source->fragment});
  for (const gpu::EmbeddedShader& e : gpu::kEmbeddedShaders) {
    const std::string path = e.path;
    if (path.ends_with(".vert") || path.ends_with(".frag")) {
      EXPECT_TRUE(stages.count(e.text)) << path << " is in no registered program";
    }
  }
  expectNoGLError();
}

// The shared include: the kernel's weights with the normaliser sum to 1 and
// a luminance depth texel decodes to d * 16777215 / 16777216. The shader
// draws both as grey levels.
TEST_F(ShaderGLTest, SharedIncludeGivesTheKernelAndTheDepthDecoding) {
  static const char kFragment[] = R"(#version 110
#include "effect_common.glsl"
void main() {
  float sum = 1.0;
  for (int i = 0; i < NUMWT; ++i) sum += 2.0 * gaussWeight(i);
  float depth = decodeDepth(vec4(0.25));
  gl_FragColor = vec4(sum * WT_NORMALIZE, depth * 2.0, linearDepth(0.0, 1.0, 2.0), 1.0);
}
)";
  static const gpu::ProgramSource kSource = {"IncludeCheck", nullptr, kFragment, {}, {}};
  const gpu::GpuProgram& program = gpu::sharedProgram(kSource);
  ASSERT_TRUE(program.ok());
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  gl().glUseProgram(program.id());
  drawTexturedQuad();
  gl().glUseProgram(0);
  const std::vector<uint8_t> rgba = readPixelsRGBA();
  const uint8_t* p = pixelAt(rgba, width(), 10, 10);
  EXPECT_EQ(p[0], 255);       // the weights sum to 1
  EXPECT_NEAR(p[1], 128, 1);  // 0.5 * 16777215 / 16777216
  EXPECT_NEAR(p[2], 255, 1);  // (-1 * 2) / (0 - 2) = 1
  expectNoGLError();
}

TEST_F(ShaderGLTest, AProgramThatDoesNotBuildReportsOnceWithItsClassName) {
  static constexpr gpu::UniformSpec kInput[] = {{"inputTexture", 0}};
  static const gpu::ProgramSource kBroken = {"BrokenEffect", nullptr,
                                             "#version 110\nvoid main() { gl_FragColor = undefinedThing; }\n", kInput};
  static const gpu::ProgramSource kMissingInclude = {
      "NoSuchInclude", nullptr, "#version 110\n#include \"absent.glsl\"\nvoid main() {}\n", {}, {}};
  for (const gpu::ProgramSource* source : {&kBroken, &kMissingInclude}) {
    SCOPED_TRACE(source->className);
    ::testing::internal::CaptureStderr();
    const gpu::GpuProgram& first = gpu::sharedProgram(*source);
    const gpu::GpuProgram& again = gpu::sharedProgram(*source);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(first.ok());
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.uniform(0), -1);
    EXPECT_NE(err.find(source->className), std::string::npos) << err;
    EXPECT_EQ(err.find(source->className), err.rfind(source->className)) << "reported twice: " << err;
  }
  expectNoGLError();
}

}  // namespace
}  // namespace pelmar::testing

namespace pelmar::testing {
namespace {

// Going away with the context: the shared programs and the pool's textures
// are deleted, and the next use builds them anew.
TEST_F(ShaderGLTest, ContextObjectsAreDeletedWithTheContext) {
  static const gpu::ProgramSource kSource = {
      "ReleaseCheck", nullptr, "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n", {}, {}};
  const GLuint program = gpu::sharedProgram(kSource).id();
  ASSERT_NE(program, 0u);
  gpu::RenderTexture* texture = gpu::RenderTexturePool::instance().acquire({5, 7}, true);
  const GLuint framebuffer = texture->framebuffer, color = texture->colorTexture;
  gpu::RenderTexturePool::giveBack(texture);

  gpu::releaseContextObjects();
  EXPECT_EQ(gpu::RenderTexturePool::instance().size(), 0u);
  EXPECT_FALSE(glIsTexture(color));
  EXPECT_FALSE(gl().glIsFramebufferEXT(framebuffer));
  EXPECT_FALSE(gpu::isProgram(program));
  EXPECT_TRUE(gpu::sharedProgram(kSource).ok());
  expectNoGLError();
}

}  // namespace
}  // namespace pelmar::testing
