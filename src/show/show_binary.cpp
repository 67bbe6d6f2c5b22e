// Byte layout of the show stream: encoder, bounds-checked decoder, zlib
// container and the PNG chunk walk.
//
//   [Writer]     little-endian appends
//   [encode]     values, own records, trees, links, timeline, settings
//   [decode]     the same, reading through the checked Reader
//   [container]  zlib compress2 / inflate with a size limit
#include "show/show_binary.h"

#include <zlib.h>

#include <cstring>

#include "graph/reader.h"
#include "mesh/mesh_operator.h"

namespace pelmar::show {

// ---------------------------------------------------------------------------
// [Writer]

namespace {

class Writer {
 public:
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  }
  void f32(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    u32(b);
  }
  void u8(uint8_t v) { out.push_back(v); }
  void str(const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  void bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
  std::vector<uint8_t> out;
};

// ---------------------------------------------------------------------------
// [encode]

void encodeCurve(Writer& w, const Curve& c) {
  w.i32(c.before);
  w.i32(c.after);
  w.i32(int32_t(c.keys.size()));
  for (const Key& k : c.keys) {
    w.f32(k.time);
    w.f32(k.value);
    w.f32(k.tension);
    w.f32(k.continuity);
    w.f32(k.bias);
    w.u8(k.flag);
    w.u8(k.interpolation);
  }
}

void encodeValue(Writer& w, ParamKind kind, const Value& v) {
  w.u8(v.tag);
  const int n = kindComponents(kind);
  if (v.tag == uint8_t(Tag::Constant)) {
    switch (kind) {
      case ParamKind::Int:
      case ParamKind::Vector2Int:
      case ParamKind::Vector3Int:
        for (int k = 0; k < n; ++k) w.i32(v.ints[k]);
        break;
      case ParamKind::Color: {
        uint32_t packed = 0;
        for (int k = 0; k < 4; ++k) packed |= uint32_t(v.ints[k] & 255) << (8 * k);
        w.u32(packed);
        break;
      }
      case ParamKind::String: w.str(v.text); break;
      default:
        for (int k = 0; k < n; ++k) w.f32(v.floats[k]);
    }
  } else if (v.tag == uint8_t(Tag::Animation)) {
    if (kind == ParamKind::String) return;  // text values have no curves
    for (const Curve& c : v.curves) encodeCurve(w, c);
  } else if (v.tag == uint8_t(Tag::Link)) {
    w.i32(v.linkNumber);
  }
}

void encodeMesh(Writer& w, const MeshRecord& m) {
  auto vec3s = [&](const std::vector<std::array<float, 3>>& t) {
    w.i32(int32_t(t.size()));
    for (auto& e : t)
      for (float f : e) w.f32(f);
  };
  vec3s(m.positions);
  vec3s(m.normals);
  vec3s(m.tangents);
  vec3s(m.binormals);
  w.i32(int32_t(m.colors.size()));
  for (auto& c : m.colors)
    for (uint8_t b : c) w.u8(b);
  w.i32(int32_t(m.uvs.size()));
  for (auto& uv : m.uvs) {
    w.f32(uv[0]);
    w.f32(uv[1]);
  }
  w.i32(int32_t(m.refs.size()));
  for (const MeshRef& r : m.refs) {
    w.i32(r.position);
    w.i32(r.normal);
    w.i32(r.tangent);
    w.i32(r.binormal);
    w.i32(r.color);
    w.i32(int32_t(r.uvs.size()));
    for (int32_t i : r.uvs) w.i32(i);
  }
  w.i32(int32_t(m.faces.size()));
  for (auto& f : m.faces) {
    w.i32(int32_t(f.size()));
    for (int32_t i : f) w.i32(i);
  }
}

void encodeTree(Writer& w, const std::vector<std::unique_ptr<OpNode>>& ops, int32_t negativeCount);

void encodeOperator(Writer& w, const OpNode& op) {
  w.i32(op.cls->id);
  switch (op.cls->record) {
    case OwnRecord::None: break;
    case OwnRecord::Size:
      w.i32(op.size[0]);
      w.i32(op.size[1]);
      break;
    case OwnRecord::Png: w.bytes(op.png); break;
    case OwnRecord::Mesh: encodeMesh(w, op.mesh); break;
    case OwnRecord::TaggedFloat: encodeValue(w, ParamKind::Float, op.value); break;
    case OwnRecord::String: encodeValue(w, ParamKind::String, op.value); break;
  }
  for (int i = 0; op.cls->params[i].name; ++i) encodeValue(w, op.cls->params[i].kind, op.params[size_t(i)]);
  encodeTree(w, op.inputs, op.negativeChildCount);
}

void encodeTree(Writer& w, const std::vector<std::unique_ptr<OpNode>>& ops, int32_t negativeCount) {
  w.i32(ops.empty() && negativeCount < 0 ? negativeCount : int32_t(ops.size()));
  for (const auto& op : ops) encodeOperator(w, *op);
}

void encodeGraph(Writer& w, const GraphModel& g) {
  encodeTree(w, g.roots, g.negativeRootCount);
  w.i32(g.links.empty() && g.negativeLinkCount < 0 ? g.negativeLinkCount : int32_t(g.links.size()));
  for (const Link& l : g.links) {
    w.i32(l.target);
    w.i32(l.source);
    w.i32(l.position);
  }
}

}  // namespace

int32_t progressTotalFor(size_t streamSize, bool hasLoading) {
  int32_t total = int32_t(streamSize);
  // Without a loading screen the total is the stream's first word, which the
  // loader would take for the loading-screen marker.
  if (!hasLoading && total == kLoadingMagic) total += 1;
  return total;
}

std::vector<uint8_t> encodeShow(const ShowModel& show) {
  Writer w;
  if (show.hasLoading) {
    w.i32(kLoadingMagic);
    encodeGraph(w, show.loading);
  }
  const size_t totalAt = w.out.size();
  w.i32(0);  // progress total, patched below
  encodeGraph(w, show.main);
  for (const Track& t : show.timeline) {
    w.i32(t.clips.empty() ? t.negativeCount : int32_t(t.clips.size()));
    for (const Clip& c : t.clips) {
      w.i32(c.number);
      w.f32(c.start);
      w.f32(c.end);
      w.f32(c.offset);
      w.f32(c.scale);
    }
  }
  w.i32(0);
  w.i32(show.settings.empty() && show.negativeSettingsCount < 0 ? show.negativeSettingsCount
                                                                 : int32_t(show.settings.size()));
  for (const SettingEntry& s : show.settings) w.i32(s.number);
  w.bytes(show.trailing);

  const int32_t total = show.progressTotalGiven ? show.progressTotal
                                                : progressTotalFor(w.out.size(), show.hasLoading);
  for (int k = 0; k < 4; ++k) w.out[totalAt + size_t(k)] = uint8_t(uint32_t(total) >> (8 * k));
  return std::move(w.out);
}

// ---------------------------------------------------------------------------
// [decode]

size_t pngLength(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return 0;
  size_t at = 8;
  for (;;) {
    if (size - at < 12) return 0;
    const uint32_t len = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                         uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    if (len > 0x7fffffffu || size - at - 12 < len) return 0;
    const bool iend = std::memcmp(data + at + 4, "IEND", 4) == 0;
    at += 12 + len;
    if (iend) return at;
  }
}

namespace {

class Decoder {
 public:
  explicit Decoder(const std::vector<uint8_t>& s) : r_(s.data(), s.size()) {}

  bool fail(const std::string& msg) {
    if (error_.empty()) error_ = "byte " + std::to_string(r_.cursor()) + ": " + msg;
    return false;
  }
  bool ok() {
    if (r_.failed() && error_.empty()) error_ = r_.error();
    return error_.empty();
  }
  // A count of elements of at least `unit` bytes each: not negative, and no
  // more than the bytes that remain can hold.
  bool count(int32_t n, size_t unit, const char* what) {
    if (n < 0) return fail(std::string(what) + " count " + std::to_string(n) + " is negative");
    if (size_t(n) > r_.remaining() / unit)
      return fail(std::string(what) + " count " + std::to_string(n) + " runs past the end of the data");
    return true;
  }

  // Reads an element count for v, checks it against the bytes that remain
  // and resizes v to it.
  template <class V>
  bool sized(V& v, size_t unit, const char* what) {
    const int32_t n = r_.i32();
    if (!ok() || !count(n, unit, what)) return false;
    v.resize(size_t(n));
    return true;
  }

  bool curve(Curve& c) {
    c.before = r_.i32();
    c.after = r_.i32();
    if (!sized(c.keys, 22, "animation key")) return false;
    for (Key& k : c.keys) {
      k.time = r_.f32();
      k.value = r_.f32();
      k.tension = r_.f32();
      k.continuity = r_.f32();
      k.bias = r_.f32();
      k.flag = r_.u8();
      k.interpolation = r_.u8();
    }
    return ok();
  }

  bool value(ParamKind kind, Value& v) {
    v.tag = r_.u8();
    const int n = kindComponents(kind);
    if (v.tag == uint8_t(Tag::Constant)) {
      switch (kind) {
        case ParamKind::Int:
        case ParamKind::Vector2Int:
        case ParamKind::Vector3Int:
          for (int k = 0; k < n; ++k) v.ints[k] = r_.i32();
          break;
        case ParamKind::Color: {
          const uint32_t packed = r_.u32();
          for (int k = 0; k < 4; ++k) v.ints[k] = int32_t((packed >> (8 * k)) & 255);
          break;
        }
        case ParamKind::String: {
          const uint8_t* p = r_.data() + r_.cursor();
          const void* end = std::memchr(p, 0, r_.remaining());
          if (!end) return fail("text runs past the end of the data without its zero byte");
          v.text.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
          r_.bytes(v.text.size() + 1);
          break;
        }
        default:
          for (int k = 0; k < n; ++k) v.floats[k] = r_.f32();
      }
    } else if (v.tag == uint8_t(Tag::Animation) && kind != ParamKind::String) {
      v.curves.resize(size_t(n));
      for (Curve& c : v.curves)
        if (!curve(c)) return false;
    } else if (v.tag == uint8_t(Tag::Link)) {
      v.linkNumber = r_.i32();
    }
    return ok();
  }

  bool mesh(MeshRecord& m) {
    auto vec3s = [&](std::vector<std::array<float, 3>>& t, const char* what) {
      if (!sized(t, 12, what)) return false;
      for (auto& e : t)
        for (float& f : e) f = r_.f32();
      return ok();
    };
    if (!vec3s(m.positions, "mesh position") || !vec3s(m.normals, "mesh normal") ||
        !vec3s(m.tangents, "mesh tangent") || !vec3s(m.binormals, "mesh binormal"))
      return false;
    if (!sized(m.colors, 4, "mesh colour")) return false;
    for (auto& c : m.colors)
      for (uint8_t& b : c) b = r_.u8();
    if (!sized(m.uvs, 8, "mesh texture coordinate")) return false;
    for (auto& uv : m.uvs) {
      uv[0] = r_.f32();
      uv[1] = r_.f32();
    }
    if (!sized(m.refs, 24, "mesh vertex reference")) return false;
    for (MeshRef& ref : m.refs) {
      ref.position = r_.i32();
      ref.normal = r_.i32();
      ref.tangent = r_.i32();
      ref.binormal = r_.i32();
      ref.color = r_.i32();
      if (!sized(ref.uvs, 4, "texture coordinate index")) return false;
      for (int32_t& i : ref.uvs) i = r_.i32();
    }
    if (!sized(m.faces, 4, "mesh face")) return false;
    for (auto& f : m.faces) {
      if (!sized(f, 4, "face corner")) return false;
      for (int32_t& i : f) i = r_.i32();
    }
    if (!ok()) return false;
    const std::string problem = describeMeshProblem(m);
    return problem.empty() || fail("ExternalMesh: " + problem);
  }

  bool tree(std::vector<std::unique_ptr<OpNode>>& out, int32_t& negativeCount, int depth, int& counter) {
    // The same bound as the player's loader: a child list at nesting level
    // `depth` is refused beyond kMaxTreeDepth, even when it is empty.
    if (depth > kMaxTreeDepth)
      return fail("operator tree nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    const int32_t n = r_.i32();
    if (!ok()) return false;
    if (n < 0) {
      negativeCount = n;
      return true;
    }
    if (!count(n, 8, "operator")) return false;  // type id and child count at least
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = r_.cursor();
      const TypeId id = r_.i32();
      if (!ok()) return false;
      const ClassInfo* cls = classInfo(id);
      if (!cls) {
        r_.seek(at);
        return fail("unknown type id " + std::to_string(id));
      }
      if (++counter > kMaxOperators)
        return fail("more than " + std::to_string(kMaxOperators) + " operators in one graph");
      auto op = std::make_unique<OpNode>();
      op->cls = cls;
      op->number = counter;
      switch (cls->record) {
        case OwnRecord::None: break;
        case OwnRecord::Size:
          op->size[0] = r_.i32();
          op->size[1] = r_.i32();
          break;
        case OwnRecord::Png: {
          const size_t len = pngLength(r_.data() + r_.cursor(), r_.remaining());
          if (len == 0) return fail("ExternalBitmap: no complete PNG file (signature through IEND) here");
          const uint8_t* p = r_.bytes(len);
          op->png.assign(p, p + len);
          break;
        }
        case OwnRecord::Mesh:
          if (!mesh(op->mesh)) return false;
          break;
        case OwnRecord::TaggedFloat:
          if (!value(ParamKind::Float, op->value)) return false;
          break;
        case OwnRecord::String:
          if (!value(ParamKind::String, op->value)) return false;
          break;
      }
      const int pc = paramCount(cls->params);
      op->params.resize(size_t(pc));
      for (int p = 0; p < pc; ++p)
        if (!value(cls->params[p].kind, op->params[size_t(p)])) return false;
      if (!ok() || !tree(op->inputs, op->negativeChildCount, depth + 1, counter)) return false;
      out.push_back(std::move(op));
    }
    return true;
  }

  bool graph(GraphModel& g) {
    int counter = 0;
    if (!tree(g.roots, g.negativeRootCount, 0, counter)) return false;
    const int32_t n = r_.i32();
    if (!ok()) return false;
    if (n < 0) {
      g.negativeLinkCount = n;
      return true;
    }
    if (!count(n, 12, "link")) return false;
    g.links.resize(size_t(n));
    for (Link& l : g.links) {
      l.target = r_.i32();
      l.source = r_.i32();
      l.position = r_.i32();
    }
    return ok();
  }

  bool show(ShowModel& s) {
    const int32_t first = r_.i32();
    if (!ok()) return false;
    if (first == kLoadingMagic) {
      s.hasLoading = true;
      if (!graph(s.loading)) return false;
    } else {
      r_.seek(0);
    }
    s.progressTotal = r_.i32();
    if (!ok() || !graph(s.main)) return false;
    for (;;) {
      const int32_t c = r_.i32();
      if (!ok()) return false;
      if (c == 0) break;
      Track t;
      if (c < 0) {
        t.negativeCount = c;
      } else {
        if (!count(c, 20, "clip")) return false;
        t.clips.resize(size_t(c));
        for (Clip& clip : t.clips) {
          clip.number = r_.i32();
          clip.start = r_.f32();
          clip.end = r_.f32();
          clip.offset = r_.f32();
          clip.scale = r_.f32();
        }
      }
      s.timeline.push_back(std::move(t));
    }
    const int32_t n = r_.i32();
    if (!ok()) return false;
    if (n < 0) {
      s.negativeSettingsCount = n;
    } else {
      if (!count(n, 4, "settings binding")) return false;
      s.settings.resize(size_t(n));
      for (SettingEntry& e : s.settings) e.number = r_.i32();
    }
    if (!ok()) return false;
    const uint8_t* rest = r_.data() + r_.cursor();
    s.trailing.assign(rest, rest + r_.remaining());
    s.progressTotalGiven = s.progressTotal != progressTotalFor(r_.size(), s.hasLoading);
    return true;
  }

  std::string error_;

 private:
  Reader r_;
};

}  // namespace

DecodeResult decodeShow(const std::vector<uint8_t>& stream) {
  DecodeResult res;
  auto s = std::make_unique<ShowModel>();
  Decoder d(stream);
  if (!d.show(*s)) {
    res.error = d.error_.empty() ? "the data ends early" : d.error_;
    return res;
  }
  res.show = std::move(s);
  return res;
}

std::string describeMeshProblem(const MeshRecord& m) {
  auto inside = [](int32_t i, size_t n) { return i >= 0 && size_t(i) < n; };
  for (size_t r = 0; r < m.refs.size(); ++r) {
    const MeshRef& ref = m.refs[r];
    const std::string at = "vertex reference " + std::to_string(r) + ": ";
    if (!inside(ref.position, m.positions.size()))
      return at + "position index " + std::to_string(ref.position) + " is outside the " +
             std::to_string(m.positions.size()) + " positions";
    if (!inside(ref.normal, m.normals.size()))
      return at + "normal index " + std::to_string(ref.normal) + " is outside the " +
             std::to_string(m.normals.size()) + " normals";
    if (ref.tangent != -1 && !inside(ref.tangent, m.tangents.size()))
      return at + "tangent index " + std::to_string(ref.tangent) + " is outside the " +
             std::to_string(m.tangents.size()) + " tangents";
    if (ref.binormal != -1 && !inside(ref.binormal, m.binormals.size()))
      return at + "binormal index " + std::to_string(ref.binormal) + " is outside the " +
             std::to_string(m.binormals.size()) + " binormals";
    if (!inside(ref.color, m.colors.size()))
      return at + "colour index " + std::to_string(ref.color) + " is outside the " +
             std::to_string(m.colors.size()) + " colours";
    for (int32_t uv : ref.uvs)
      if (!inside(uv, m.uvs.size()))
        return at + "texture coordinate index " + std::to_string(uv) + " is outside the " +
               std::to_string(m.uvs.size()) + " texture coordinates";
  }
  int64_t vertices = 0;
  for (size_t f = 0; f < m.faces.size(); ++f) {
    if (m.faces[f].size() > 4)
      return "face " + std::to_string(f) + " has " + std::to_string(m.faces[f].size()) +
             " corners; faces have at most 4";
    vertices += m.faces[f].size() == 3 ? 3 : 4;
    for (int32_t i : m.faces[f])
      if (!inside(i, m.refs.size()))
        return "face " + std::to_string(f) + ": vertex reference " + std::to_string(i) +
               " is outside the " + std::to_string(m.refs.size()) + " references";
  }
  if (vertices > kMaxMeshVertices)
    return "the faces need " + std::to_string(vertices) + " vertices, more than " +
           std::to_string(kMaxMeshVertices);
  return "";
}

// ---------------------------------------------------------------------------
// [container]

std::vector<uint8_t> compressStream(const std::vector<uint8_t>& stream) {
  uLongf size = compressBound(uLong(stream.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, stream.data(), uLong(stream.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

std::optional<std::vector<uint8_t>> decompressStream(const std::vector<uint8_t>& file,
                                                     std::string& error, size_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "zlib could not start";
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  z.next_in = const_cast<Bytef*>(file.data());
  z.avail_in = uInt(file.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (out.size() >= limit) {
      inflateEnd(&z);
      error = "the data inflates to more than " + std::to_string(limit) + " bytes";
      return std::nullopt;
    }
    const size_t have = out.size();
    out.resize(std::min(limit, have + (1u << 20)));
    z.next_out = out.data() + have;
    z.avail_out = uInt(out.size() - have);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    error = "not a complete zlib stream (" + std::string(z.msg ? z.msg : "truncated") + ")";
    return std::nullopt;
  }
  return out;
}

}  // namespace pelmar::show
