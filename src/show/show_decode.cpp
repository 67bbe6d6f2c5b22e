// Show stream -> show model: every count and index is checked against the
// bytes that remain, through the player's own checked Reader; the fixed-size
// records (curve keys, links, clips) are read by graph/records.h and the
// external mesh record by mesh/mesh_file_record.h, as the player reads them.
#include <cstring>

#include "graph/reader.h"
#include "graph/records.h"
#include "mesh/mesh_file_record.h"
#include "show/show_binary.h"

namespace pelmar::show {

namespace {

// The decoder wraps one Reader over the stream and reads it front to back in the order the encoder
// writes it. The first error message recorded is kept, and decodeShow reads it from `error_`.
class Decoder {
 public:
  explicit Decoder(const std::vector<uint8_t>& s) : r_(s.data(), s.size()) {}

  // Only the first failure is recorded, with the reader's position at that moment. Later failures
  // in callers that unwind still return false but do not overwrite it.
  bool fail(const std::string& msg) {
    if (error_.empty()) error_ = "byte " + std::to_string(r_.cursor()) + ": " + msg;
    return false;
  }
  // The reader marks failure in its own state instead of returning it, so values read from it are
  // only trusted after ok() has turned that state into `error_`.
  bool ok() {
    if (r_.failed() && error_.empty()) error_ = r_.error();
    return error_.empty();
  }
  // A count of elements of at least `unit` bytes each, just read: not
  // negative, and no more than the bytes that remain can hold.
  bool count(int32_t n, size_t unit, const char* what) {
    // The count was the last i32 read, so `cursor() - 4` makes the reader's message point at the
    // count's own bytes.
    if (r_.checkCount(n, unit, what, r_.cursor() - 4)) return true;
    ok();  // takes the reader's message
    return false;
  }

  bool curve(Curve& c) {
    records::readCurve(r_, c.before, c.after, c.keys);
    return ok();
  }

  // The tag byte decides what follows: constant components, one curve per component, or a link
  // number. Any other tag, or tag 1 on text, reads nothing more, and the value keeps its defaults.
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
          // The colour's R is in the lowest byte and A in the highest. For example, packed
          // 0x80FF0000 gives R 0, G 0, B 255, A 128.
          for (int k = 0; k < 4; ++k) v.ints[k] = int32_t((packed >> (8 * k)) & 255);
          break;
        }
        case ParamKind::String: {
          const uint8_t* p = r_.data() + r_.cursor();
          // The search is limited to the bytes that remain, so text without a zero byte is refused
          // here rather than read past the end.
          const void* end = std::memchr(p, 0, r_.remaining());
          if (!end) return fail("text runs past the end of the data without its zero byte");
          v.text.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
          // This consumes the text and its terminating zero byte.
          r_.bytes(v.text.size() + 1);
          break;
        }
        default:
          for (int k = 0; k < n; ++k) v.floats[k] = r_.f32();
      }
    } else if (v.tag == uint8_t(Tag::Animation) && kind != ParamKind::String) {
      // The stream holds no curve count; it is always the component count of the kind, for example
      // 3 for a three-component vector.
      v.curves.resize(size_t(n));
      for (Curve& c : v.curves)
        if (!curve(c)) return false;
    } else if (v.tag == uint8_t(Tag::Link)) {
      v.linkNumber = r_.i32();
    }
    return ok();
  }

  bool mesh(MeshRecord& m) {
    records::readMeshRecord(r_, m);
    return ok();
  }

  // A negative child count is kept as given and stands for an empty list, so that encodeTree can
  // write the same number back. `counter` is shared across the whole graph, so operators are
  // numbered in pre-order from 1 across every depth.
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
    // Each operator takes at least 8 bytes (its type id and its own child count), which bounds `n`
    // by the bytes that remain before anything is allocated.
    if (!count(n, 8, "operator")) return false;  // type id and child count at least
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = r_.cursor();
      const TypeId id = r_.i32();
      if (!ok()) return false;
      const ClassInfo* cls = classInfo(id);
      if (!cls) {
        // The reader is moved back to the id, so the message names the offset where the unknown id
        // starts.
        r_.seek(at);
        return fail("unknown type id " + std::to_string(id));
      }
      // The counter goes up before the operator is built, so its number is its pre-order position.
      // The limit applies to the whole graph, not to one list.
      if (++counter > kMaxOperators)
        return fail("more than " + std::to_string(kMaxOperators) + " operators in one graph");
      auto op = std::make_unique<OpNode>();
      op->cls = cls;
      op->number = counter;
      // The own record sits between the type id and the parameters, in the same order
      // encodeOperator writes it.
      switch (cls->record) {
        case OwnRecord::None: break;
        case OwnRecord::Size:
          op->size[0] = r_.i32();
          op->size[1] = r_.i32();
          break;
        case OwnRecord::Png: {
          // A PNG record has no length prefix, so its extent is found by walking its chunks up to
          // IEND.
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
      // Parameters are read in catalogue order, one value per entry, each with its entry's kind.
      const int pc = paramCount(cls->params);
      op->params.resize(size_t(pc));
      for (int p = 0; p < pc; ++p)
        if (!value(cls->params[p].kind, op->params[size_t(p)])) return false;
      // Children come after all the parameters. The recursion goes one level deeper and continues
      // the same counter.
      if (!ok() || !tree(op->inputs, op->negativeChildCount, depth + 1, counter)) return false;
      out.push_back(std::move(op));
    }
    return true;
  }

  // The counter starts again for each graph, so the loading graph and the main graph are both
  // numbered from 1.
  bool graph(GraphModel& g) {
    int counter = 0;
    if (!tree(g.roots, g.negativeRootCount, 0, counter)) return false;
    const int32_t n = r_.i32();
    if (!ok()) return false;
    // A negative link count means no links follow. It is stored for re-encoding, and the graph
    // ends here.
    if (n < 0) {
      g.negativeLinkCount = n;
      return true;
    }
    if (!count(n, records::kLinkBytes, "link")) return false;
    g.links.resize(size_t(n));
    for (Link& l : g.links) {
      const records::LinkEntry e = records::readLinkEntry(r_);
      l.target = e.target;
      l.source = e.source;
      l.position = e.position;
    }
    return ok();
  }

  bool show(ShowModel& s) {
    const int32_t first = r_.i32();
    if (!ok()) return false;
    // The first word is either the loading-screen marker or already the progress total. Without
    // the marker the reader goes back to 0 and reads the same word as the total, which is why
    // progressTotalFor never produces the marker value for such a stream.
    if (first == kLoadingMagic) {
      s.hasLoading = true;
      if (!graph(s.loading)) return false;
    } else {
      r_.seek(0);
    }
    s.progressTotal = r_.i32();
    if (!ok() || !graph(s.main)) return false;
    // Tracks follow until a count of 0. A negative count is a track without clips, and its value
    // is kept so that it can be written back.
    for (;;) {
      const int32_t c = r_.i32();
      if (!ok()) return false;
      if (c == 0) break;
      Track t;
      if (c < 0) {
        t.negativeCount = c;
      } else {
        if (!count(c, records::kClipBytes, "clip")) return false;
        t.clips.resize(size_t(c));
        for (Clip& clip : t.clips) {
          const records::ClipEntry e = records::readClipEntry(r_);
          clip.number = e.number;
          clip.start = e.start;
          clip.end = e.end;
          clip.offset = e.offset;
          clip.scale = e.scale;
        }
      }
      s.timeline.push_back(std::move(t));
    }
    const int32_t n = r_.i32();
    if (!ok()) return false;
    if (n < 0) {
      s.negativeSettingsCount = n;
    } else {
      if (!count(n, records::kSettingBytes, "settings binding")) return false;
      s.settings.resize(size_t(n));
      for (SettingEntry& e : s.settings) e.number = r_.i32();
    }
    if (!ok()) return false;
    // Whatever follows the settings binding is kept byte for byte, so that encoding the model
    // reproduces it.
    const uint8_t* rest = r_.data() + r_.cursor();
    s.trailing.assign(rest, rest + r_.remaining());
    // The total counts as given only when it differs from what the tool would compute. For
    // example, a 5000-byte stream with a loading screen and total 5000 is left to be recomputed on
    // encode, while any other total is written back literally.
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
    // This message is the fallback for a failure that left no message.
    res.error = d.error_.empty() ? "the data ends early" : d.error_;
    return res;
  }
  res.show = std::move(s);
  return res;
}

}  // namespace pelmar::show
