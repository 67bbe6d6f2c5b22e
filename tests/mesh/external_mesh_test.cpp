// Tests of ExternalMesh: expanding the indexed record, the texture index
// rule, and rejecting records that name data they do not hold.
#include "mesh/external_mesh.h"

#include "mesh_test_util.h"
#include "support/row_names.h"
#include "support/show_bytes.h"

namespace pelmar {
namespace {

using testing::rowName;
using testing::rowNames;
using testing::ShowBytes;

// An indexed mesh record assembled table by table.
struct MeshRecord {
  // Four corner positions; reference k uses position k, so each expanded vertex can be traced back
  // to one of these points.
  std::vector<Vec3> positions{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<Vec3> normals{{0, 0, 1}};
  std::vector<Vec3> tangents{{1, 0, 0}};
  // Left empty, so every reference carries binormal -1; one bad-reference row points at index 0 to
  // reach the empty-table error.
  std::vector<Vec3> binormals;
  // One packed colour; the first test expects it unpacked lowest byte first, as 0x10, 0x20, 0x40,
  // 0x80 in color[0..3].
  std::vector<uint32_t> colors{0x80402010};
  // Two texture coordinates, so texture indices 0 and 1 are valid and 2 is past the table.
  std::vector<std::pair<float, float>> uvs{{0.25f, 0.5f}, {0.75f, 1}};
  struct Ref {
    // The bad-reference messages show these read as indices into the position, normal, tangent,
    // binormal and colour tables; -1 means none for tangent and binormal but is rejected for the
    // normal.
    int32_t p, n, t, b, c;
    // Every reference must carry the same number of texture indices; three on each also empties
    // the mesh.
    std::vector<int32_t> tex;
  };
  // Reference 0 lists textures {1, 0}; both uv sets take the first index, so its vertex gets
  // uvs[1] = (0.75, 1) twice.
  std::vector<Ref> refs{
      {0, 0, 0, -1, 0, {1, 0}}, {1, 0, -1, -1, 0, {0, 1}}, {2, 0, -1, -1, 0, {0, 0}}, {3, 0, -1, -1, 0, {1, 1}}};
  // A quad and a triangle; the loader emits the triangle first, giving 3 + 4 = 7 vertices.
  std::vector<std::vector<int32_t>> faces{{0, 1, 2, 3}, {0, 1, 2}};

  // Serialises in the order the loader reads: the four Vec3 tables, colours, texture coordinates,
  // references, then faces, each an int32 count followed by its entries. The bad-count rows
  // hand-write prefixes of this same layout.
  ShowBytes bytes() const {
    ShowBytes b;
    auto vecs = [&](const std::vector<Vec3>& t) {
      b.i32(int32_t(t.size()));
      for (const Vec3& v : t) b.f32(v.x).f32(v.y).f32(v.z);
    };
    vecs(positions);
    vecs(normals);
    vecs(tangents);
    vecs(binormals);
    b.i32(int32_t(colors.size()));
    for (uint32_t c : colors) b.u32(c);
    b.i32(int32_t(uvs.size()));
    for (auto [u, v] : uvs) b.f32(u).f32(v);
    b.i32(int32_t(refs.size()));
    for (const Ref& r : refs) {
      b.i32(r.p).i32(r.n).i32(r.t).i32(r.b).i32(r.c).i32(int32_t(r.tex.size()));
      for (int32_t t : r.tex) b.i32(t);
    }
    b.i32(int32_t(faces.size()));
    for (const auto& f : faces) {
      b.i32(int32_t(f.size()));
      for (int32_t i : f) b.i32(i);
    }
    return b;
  }
};

struct Loaded {
  ExternalMesh mesh;
  bool failed = false;
  std::string error;
  size_t cursor = 0, size = 0;
};

std::unique_ptr<Loaded> load(const ShowBytes& b) {
  auto out = std::make_unique<Loaded>();
  Reader reader(b.bytes.data(), b.bytes.size());
  out->mesh.load(reader);
  out->failed = reader.failed();
  out->error = reader.error();
  out->cursor = reader.cursor();
  out->size = b.bytes.size();
  return out;
}

TEST(ExternalMesh, TrianglesComeBeforeQuadsWithTheirTableValues) {
  MeshRecord rec;
  auto got = load(rec.bytes());
  ASSERT_FALSE(got->failed) << got->error;
  // Cursor equal to size: every written byte was consumed, and no more.
  EXPECT_EQ(got->cursor, got->size);
  const MeshData& m = got->mesh.mesh();
  EXPECT_EQ(m.triangleCount, 1);
  EXPECT_EQ(m.quadCount, 1);
  EXPECT_EQ(m.meshTag, 2);
  ASSERT_EQ(m.vertexCount(), 7);
  // Triangle first (face 1), then the quad (face 0).
  testing::expectVec(m.vertices[2].position, {1, 1, 0});
  // Vertex 3 is the quad's first corner (reference 0) and vertex 6 its last (reference 3).
  testing::expectVec(m.vertices[3].position, {0, 0, 0});
  testing::expectVec(m.vertices[6].position, {0, 1, 0});
  const MeshVertex& v = m.vertices[0];
  testing::expectVec(v.normal, {0, 0, 1});
  testing::expectVec(v.tangent, {1, 0, 0});   // reference 0 names tangent 0
  testing::expectVec(v.binormal, {0, 0, 0});  // -1: none
  testing::expectVec(m.vertices[1].tangent, {0, 0, 0});
  const uint8_t rgba[4] = {0x10, 0x20, 0x40, 0x80};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v.color[k], rgba[k]);
  // Two texture indices: both sets take the first one.
  EXPECT_FLOAT_EQ(v.uv0[0], 0.75f);
  EXPECT_FLOAT_EQ(v.uv0[1], 1);
  EXPECT_FLOAT_EQ(v.uv1[0], 0.75f);
  EXPECT_FLOAT_EQ(v.uv1[1], 1);
}

TEST(ExternalMesh, FaceOfTwoCornersBecomesAQuadWithDefaultCorners) {
  MeshRecord rec;
  // Only two references; the loader fills corners 2 and 3 with default vertices to make a quad.
  rec.faces = {{0, 1}};
  auto got = load(rec.bytes());
  ASSERT_FALSE(got->failed) << got->error;
  const MeshData& m = got->mesh.mesh();
  ASSERT_EQ(m.quadCount, 1);
  testing::expectVec(m.vertices[1].position, {1, 0, 0});
  // Reference 0 is also at the origin, so the alpha of 255 rather than the record's 0x80 is what
  // shows vertex 3 is a default.
  testing::expectVec(m.vertices[3].position, {0, 0, 0});
  EXPECT_EQ(m.vertices[3].color[3], 255);
}

TEST(ExternalMesh, InconsistentTextureIndexCountsLeaveTheMeshEmpty) {
  struct Case {
    const char* what;
    std::vector<int32_t> tex0, tex1;
  };
  // Two ways to break the texture rule: 2 indices on reference 0 and 1 on the rest, or 3 on every
  // reference. Neither fails the load; both leave the mesh empty.
  for (const Case& c : {Case{"counts 2 then 1", {0, 1}, {0}}, Case{"three indices", {0, 1, 0}, {0, 1, 0}}}) {
    SCOPED_TRACE(c.what);
    MeshRecord rec;
    rec.refs[0].tex = c.tex0;
    for (size_t r = 1; r < rec.refs.size(); ++r) rec.refs[r].tex = c.tex1;
    auto got = load(rec.bytes());
    ASSERT_FALSE(got->failed) << got->error;
    EXPECT_EQ(got->cursor, got->size);
    EXPECT_EQ(got->mesh.mesh().vertexCount(), 0);
    EXPECT_EQ(got->mesh.mesh().quadCount, 0);
  }
}

struct BadReferenceCase {
  const char* what;
  // Edits one field of the otherwise valid record, so each row breaks exactly one rule.
  void (*edit)(MeshRecord&);
  const char* message;
};
// Indices equal to a table's size are already out of range: the first row names position 4 of a
// 4-entry table, and the texture row index 2 of 2.
const BadReferenceCase kBadReferenceCases[] = {
    {"position index past the table", [](MeshRecord& r) { r.refs[2].p = 4; },
     "vertex reference 2 names position 4; the position table holds 4"},
    {"negative normal index", [](MeshRecord& r) { r.refs[0].n = -1; }, "names normal -1"},
    {"tangent index past the table", [](MeshRecord& r) { r.refs[1].t = 1; }, "names tangent 1"},
    {"binormal into an empty table", [](MeshRecord& r) { r.refs[1].b = 0; },
     "names binormal 0; the binormal table holds 0"},
    {"colour index past the table", [](MeshRecord& r) { r.refs[3].c = 7; }, "names colour 7"},
    {"texture index past the table",
     [](MeshRecord& r) {
       r.refs[0].tex = {0, 2};
     },
     "names texture coordinate 2"},
    {"face naming a missing reference",
     [](MeshRecord& r) {
       r.faces[1] = {0, 1, 9};
     },
     "face 1 names vertex reference 9; the vertex reference table holds 4"},
    {"face of five corners",
     [](MeshRecord& r) {
       r.faces[0] = {0, 1, 2, 3, 0};
     },
     "face 0 has 5 corners; faces have at most 4"},
};

class ExternalMeshBadReference : public ::testing::TestWithParam<BadReferenceCase> {};

TEST_P(ExternalMeshBadReference, RecordsNamingDataTheyDoNotHoldAreLoadErrors) {
  const BadReferenceCase& c = GetParam();
  SCOPED_TRACE(c.what);
  MeshRecord rec;
  c.edit(rec);
  auto got = load(rec.bytes());
  EXPECT_TRUE(got->failed);
  // Each message names the class as well as the offending index.
  EXPECT_NE(got->error.find("ExternalMesh"), std::string::npos) << got->error;
  EXPECT_NE(got->error.find(c.message), std::string::npos) << got->error;
  EXPECT_EQ(got->mesh.mesh().vertexCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(ExternalMesh, ExternalMeshBadReference, ::testing::ValuesIn(kBadReferenceCases),
                         rowNames([](const BadReferenceCase& c) { return rowName(c.what); }));

struct BadCountCase {
  const char* what;
  ShowBytes bytes;
  const char* message;
};
// In the hand-written rows, seven zero counts cover the four Vec3 tables, colours, texture
// coordinates and references, so the eighth int32 is the face count.
std::vector<BadCountCase> badCountCases() {
  std::vector<BadCountCase> cases;
  cases.push_back({"negative position count", ShowBytes().i32(-1), "position count -1 is negative"});
  // 1000000 positions need 12000000 bytes, but only four follow.
  cases.push_back({"count larger than the data", ShowBytes().i32(1000000).f32(0), "position count 1000000 needs"});
  cases.push_back({"negative face count", ShowBytes().i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(-4),
                   "face count -4 is negative"});
  cases.push_back({"negative corner count", ShowBytes().i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(1).i32(-2),
                   "face corner count -2 is negative"});
  // One position, a zero normal count, then the bytes end before the tangent count. The empty
  // message matches any error, so only the failure is checked.
  cases.push_back({"record cut short", ShowBytes().i32(1).f32(0).f32(0).f32(0).i32(0), ""});
  return cases;
}

class ExternalMeshBadCount : public ::testing::TestWithParam<BadCountCase> {};

TEST_P(ExternalMeshBadCount, NegativeOrUnbackedCountsAreLoadErrors) {
  const BadCountCase& c = GetParam();
  SCOPED_TRACE(c.what);
  auto got = load(c.bytes);
  EXPECT_TRUE(got->failed);
  EXPECT_NE(got->error.find(c.message), std::string::npos) << got->error;
  EXPECT_LE(got->cursor, got->size);
  EXPECT_EQ(got->mesh.mesh().vertexCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(ExternalMesh, ExternalMeshBadCount, ::testing::ValuesIn(badCountCases()),
                         rowNames([](const BadCountCase& c) { return rowName(c.what); }));

}  // namespace
}  // namespace pelmar
