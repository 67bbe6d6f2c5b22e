// Show model -> show stream: the little-endian writer and the encoder of
// values, own records, trees, links, timeline and settings. The fixed-size
// records (curve keys, links, clips) are written by graph/records.h and the
// external mesh record by mesh/mesh_file_record.h, the same places the player
// reads them from.
#include <cstring>

#include "graph/records.h"
#include "mesh/mesh_file_record.h"
#include "show/show_binary.h"

namespace pelmar::show {

namespace {

// All values are appended little-endian to `out`; the records:: writers are given the same Writer.
class Writer {
 public:
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  }
  void f32(float f) {
    uint32_t b;
    // The float's bit pattern is copied out as an integer, so it is written exactly as stored.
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

void encodeCurve(Writer& w, const Curve& c) { records::writeCurve(w, c.before, c.after, c.keys); }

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
        // Each channel is cut to its low 8 bits, with R in the lowest byte, matching the decoder's
        // unpacking.
        for (int k = 0; k < 4; ++k) packed |= uint32_t(v.ints[k] & 255) << (8 * k);
        w.u32(packed);
        break;
      }
      case ParamKind::String: w.str(v.text); break;
      default:
        for (int k = 0; k < n; ++k) w.f32(v.floats[k]);
    }
  } else if (v.tag == uint8_t(Tag::Animation)) {
    // Only the tag is written here, because the decoder reads nothing after tag 1 on text.
    if (kind == ParamKind::String) return;  // text values have no curves
    // No curve count is written: the decoder reads kindComponents(kind) curves, so `v.curves` must
    // hold exactly that many.
    for (const Curve& c : v.curves) encodeCurve(w, c);
  } else if (v.tag == uint8_t(Tag::Link)) {
    w.i32(v.linkNumber);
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
    case OwnRecord::Mesh: records::writeMeshRecord(w, op.mesh); break;
    case OwnRecord::TaggedFloat: encodeValue(w, ParamKind::Float, op.value); break;
    case OwnRecord::String: encodeValue(w, ParamKind::String, op.value); break;
  }
  // The catalogue's parameter list ends at an entry without a name, and `op.params` needs one
  // value for each entry before it.
  for (int i = 0; op.cls->params[i].name; ++i) encodeValue(w, op.cls->params[i].kind, op.params[size_t(i)]);
  encodeTree(w, op.inputs, op.negativeChildCount);
}

void encodeTree(Writer& w, const std::vector<std::unique_ptr<OpNode>>& ops, int32_t negativeCount) {
  // A stored negative count is written only for an empty list; otherwise the real size is written,
  // so a non-empty list never carries a negative count.
  w.i32(ops.empty() && negativeCount < 0 ? negativeCount : int32_t(ops.size()));
  for (const auto& op : ops) encodeOperator(w, *op);
}

void encodeGraph(Writer& w, const GraphModel& g) {
  encodeTree(w, g.roots, g.negativeRootCount);
  w.i32(g.links.empty() && g.negativeLinkCount < 0 ? g.negativeLinkCount : int32_t(g.links.size()));
  for (const Link& l : g.links) records::writeLinkEntry(w, l.target, l.source, l.position);
}

}  // namespace

std::vector<uint8_t> encodeShow(const ShowModel& show) {
  Writer w;
  if (show.hasLoading) {
    w.i32(kLoadingMagic);
    encodeGraph(w, show.loading);
  }
  // The total depends on the size of the whole stream, so its place is noted, filled with 0, and
  // overwritten once everything else is written.
  const size_t totalAt = w.out.size();
  w.i32(0);  // progress total, patched below
  encodeGraph(w, show.main);
  for (const Track& t : show.timeline) {
    // A track without clips writes its negativeCount (-1 by default), never 0, because a 0 here
    // ends the timeline.
    w.i32(t.clips.empty() ? t.negativeCount : int32_t(t.clips.size()));
    for (const Clip& c : t.clips) records::writeClipEntry(w, {c.number, c.start, c.end, c.offset, c.scale});
  }
  // This 0 ends the list of tracks.
  w.i32(0);
  w.i32(show.settings.empty() && show.negativeSettingsCount < 0 ? show.negativeSettingsCount
                                                                : int32_t(show.settings.size()));
  for (const SettingEntry& s : show.settings) w.i32(s.number);
  w.bytes(show.trailing);

  const int32_t total = show.progressTotalGiven ? show.progressTotal : progressTotalFor(w.out.size(), show.hasLoading);
  // The total is stored little-endian in the four bytes reserved at `totalAt`.
  for (int k = 0; k < 4; ++k) w.out[totalAt + size_t(k)] = uint8_t(uint32_t(total) >> (8 * k));
  return std::move(w.out);
}

}  // namespace pelmar::show
