// pelmar-show eval: loads a show without a window, sets the show time, and
// writes one operator's result. The classes computed on the CPU (float,
// array, spline, text, bitmap, mesh) are evaluated here; render and scene
// operators are drawn in a headless GL context of --size (eval_gl.cpp). Only
// the operators the result reads must be of classes this program builds.
//
//   [args]     command line
//   [find]     the operator by number or by id (through the id table)
//   [results]  one writer per family: PNG for bitmaps, one JSON object else
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "bitmap/bitmap_operator.h"
#include "graph/array_base.h"
#include "graph/factory.h"
#include "graph/float_ops.h"
#include "graph/loader.h"
#include "mesh/mesh_operator.h"
#include "platform/png_write.h"
#include "show/assets.h"
#include "show/compiler.h"
#include "show/decompiler.h"
#include "show/eval.h"
#include "show/id_table.h"
#include "show/json_source.h"
#include "show/show_binary.h"
#include "show/show_tool.h"
#include "signal/spline.h"

namespace pelmar::show {

namespace {

// [args] ---------------------------------------------------------------------

struct EvalArgs {
  // data is the one positional argument, a show source or a data file; id comes from --id, and out
  // from --out, where empty means JSON goes to the output stream.
  std::string data, id, out;
  // Stays 0 until --op sets it, which must be 1 or more; with --id it is filled from the number of
  // the operator found.
  int32_t op = 0;
  float time = 0;
  // A spline is sampled `samples` times, evenly from rangeA to rangeB inclusive: 3 samples over
  // 0..1 give the parameters 0, 0.5 and 1.
  int32_t samples = 2;
  float rangeA = 0, rangeB = 1;
  int width = 640, height = 360;  // --size of render and scene pictures
};

// Accepts only when the whole string is consumed: "12x", "" and a value that overflows int32 all
// fail.
bool parseInt(const std::string& s, int32_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// On a failed parse `v` is left as it was.
bool parseFloat(const std::string& s, float& v) {
  auto f = parseFloatText(s);
  if (!f) return false;
  v = *f;
  return true;
}

// "" when fine, otherwise the usage problem.
std::string parseArgs(const std::vector<std::string>& args, EvalArgs& a) {
  // Kept apart from a.op so that, with a.id, the check after the loop can demand exactly one of
  // --op and --id.
  bool haveOp = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // value(k) points at the k-th argument after the option, or is null past the end, so an option
    // given last is reported as a usage problem rather than read beyond the list.
    auto value = [&](size_t k = 1) -> const std::string* { return i + k < args.size() ? &args[i + k] : nullptr; };
    if (s == "--op") {
      if (!value() || !parseInt(*value(), a.op) || a.op < 1) return "--op takes an operator number from 1";
      haveOp = true;
      ++i;
    } else if (s == "--id") {
      if (!value()) return "--id takes an operator id";
      a.id = *value();
      ++i;
    } else if (s == "--time") {
      if (!value() || !parseFloat(*value(), a.time)) return "--time takes a number of seconds";
      ++i;
    } else if (s == "--out") {
      if (!value()) return "--out takes a file name";
      a.out = *value();
      ++i;
    } else if (s == "--samples") {
      if (!value() || !parseInt(*value(), a.samples) || a.samples < 1 || a.samples > 1000000)
        return "--samples takes a count of 1 to 1000000";
      ++i;
    } else if (s == "--size") {
      // Splits at the first 'x': "640x360" gives width 640 and height 360. A missing value makes x
      // npos, and the check stops before v is dereferenced.
      const std::string* v = value();
      const size_t x = v ? v->find('x') : std::string::npos;
      if (x == std::string::npos || !parseInt(v->substr(0, x), a.width) || !parseInt(v->substr(x + 1), a.height) ||
          a.width < 1 || a.height < 1 || a.width > 8192 || a.height > 8192)
        return "--size takes WIDTHxHEIGHT, 1 to 8192 each, e.g. 640x360";
      ++i;
    } else if (s == "--range") {
      if (!value(2) || !parseFloat(*value(1), a.rangeA) || !parseFloat(*value(2), a.rangeB))
        return "--range takes two numbers";
      // Skips both numbers of the range.
      i += 2;
    } else if (!s.empty() && s[0] == '-') {
      return "unknown option " + s;
    } else if (a.data.empty()) {
      a.data = s;
    } else {
      return "eval takes one data file";
    }
  }
  if (a.data.empty()) return "eval needs a data file";
  // Equal when both are given or neither is, so exactly one is required.
  if (haveOp == !a.id.empty()) return "eval needs one of --op N or --id NAME";
  return "";
}

// [find] ---------------------------------------------------------------------

const OpNode* findId(const GraphModel& g, const std::string& id) {
  // Depth-first search with an explicit stack over the roots and all their inputs; with duplicate
  // ids, the one returned is the first met in this order.
  std::vector<const OpNode*> stack;
  for (auto& r : g.roots) stack.push_back(r.get());
  while (!stack.empty()) {
    const OpNode* op = stack.back();
    stack.pop_back();
    if (op->id == id) return op;
    for (auto& in : op->inputs) stack.push_back(in.get());
  }
  return nullptr;
}

// The class of operator `number` of the main graph, from the decoded model.
const OpNode* findNumber(const GraphModel& g, int32_t number) {
  // The same traversal as findId, matching on the operator's number instead.
  std::vector<const OpNode*> stack;
  for (auto& r : g.roots) stack.push_back(r.get());
  while (!stack.empty()) {
    const OpNode* op = stack.back();
    stack.pop_back();
    if (op->number == number) return op;
    for (auto& in : op->inputs) stack.push_back(in.get());
  }
  return nullptr;
}

}  // namespace

// The loading screen is not needed to compute a result: it goes, and with it
// the work of loading it.
void dropLoadingScreen(ShowModel& show) {
  // Clears the flag and empties the graph, so nothing of the loading screen is encoded or loaded.
  show.hasLoading = false;
  show.loading = GraphModel{};
}

namespace {

// [results] ------------------------------------------------------------------

std::string textAsUtf8(const char* s) {
  // Show texts are bytes; a byte that is not part of UTF-8 is read as Latin-1
  // so the JSON stays valid.
  std::string in(s), out;
  // n is the count of continuation bytes the lead byte calls for (ASCII 0, C2–DF 1, E0–EF 2, F0–F4
  // 3), and 9 marks a byte that cannot lead a sequence.
  for (size_t i = 0; i < in.size();) {
    const unsigned char c = uint8_t(in[i]);
    size_t n = c < 0x80                   ? 0
               : (c >= 0xC2 && c <= 0xDF) ? 1
               : (c >= 0xE0 && c <= 0xEF) ? 2
               : (c >= 0xF0 && c <= 0xF4) ? 3
                                          : 9;
    bool ok = n != 9;
    // A sequence counts only when all n following bytes exist and have the form 10xxxxxx, so a
    // sequence cut off at the end of the text fails.
    for (size_t k = 1; ok && k <= n; ++k) ok = i + k < in.size() && (uint8_t(in[i + k]) >> 6) == 2;
    if (ok) {
      out.append(in, i, n + 1);
      i += n + 1;
    } else {
      // A failed byte becomes the two-byte UTF-8 of its Latin-1 code point: a lone 0xE9 becomes C3
      // A9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 63));
      ++i;
    }
  }
  return out;
}

// Reads n consecutive floats from v; vertex fields are passed as the address of x with a count of
// 3.
SourceValue vec(const float* v, int n) {
  SourceValue a = SourceValue::makeArray();
  for (int k = 0; k < n; ++k) a.push(SourceValue::makeFloat(v[k]));
  return a;
}

// The counts first, then one object per vertex with its vectors as float arrays and its colour
// bytes as integers.
SourceValue meshJson(const MeshData& m) {
  SourceValue o = SourceValue::makeObject();
  o.add("meshTag", SourceValue::makeInt(m.meshTag));
  o.add("pointCount", SourceValue::makeInt(m.pointCount));
  o.add("lineCount", SourceValue::makeInt(m.lineCount));
  o.add("triangleCount", SourceValue::makeInt(m.triangleCount));
  o.add("quadCount", SourceValue::makeInt(m.quadCount));
  SourceValue& vs = o.add("vertices", SourceValue::makeArray());
  for (const MeshVertex& v : m.vertices) {
    SourceValue& x = vs.push(SourceValue::makeObject());
    x.add("position", vec(&v.position.x, 3));
    x.add("tangent", vec(&v.tangent.x, 3));
    x.add("binormal", vec(&v.binormal.x, 3));
    x.add("normal", vec(&v.normal.x, 3));
    SourceValue& c = x.add("color", SourceValue::makeArray());
    for (uint8_t b : v.color) c.push(SourceValue::makeInt(b));
    x.add("uv0", vec(v.uv0, 2));
    x.add("uv1", vec(v.uv1, 2));
  }
  return o;
}

// Without --out the JSON goes to `out`; otherwise it goes to the file, and a failed write returns
// 1.
int writeJson(const SourceValue& v, const EvalArgs& a, std::ostream& out, std::ostream& err) {
  const std::string text = writeSource(v);
  if (a.out.empty()) {
    out << text;
    return 0;
  }
  if (writeFileBytes(a.out, text.data(), text.size())) return 0;
  err << "pelmar-show: cannot write " << a.out << "\n";
  return 1;
}

// A bitmap cannot go to the output stream, so a missing --out is a usage error (2); an empty
// bitmap is a failure (1).
int writeBitmap(PixelBuffer& b, const EvalArgs& a, std::ostream& err) {
  if (a.out.empty()) {
    err << "pelmar-show: the result is a bitmap: give --out FILE.png\n";
    return 2;
  }
  if (b.width <= 0 || b.height <= 0 || !b.pixels) {
    err << "pelmar-show: the bitmap is empty (" << b.width << "x" << b.height << "); a PNG cannot hold it\n";
    return 1;
  }
  // Pixels are bytes R, G, B, A in memory, row 0 on top: what a PNG stores.
  std::vector<uint8_t> rgba(b.count() * 4);
  // Copies count() * 4 bytes, four per pixel, as the PNG writer expects.
  std::memcpy(rgba.data(), b.pixels, rgba.size());
  std::string error;
  if (!writePng(a.out, b.width, b.height, rgba, error)) {
    err << "pelmar-show: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Returns 2 for a usage problem, 1 for a failure and 0 once the result is written.
int runEval(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  EvalArgs a;
  const std::string problem = parseArgs(args, a);
  if (!problem.empty()) {
    err << "pelmar-show eval: " << problem << "\n"
        << "usage: pelmar-show eval (DATA | SRC.json) (--op N | --id NAME) [--time T] [--out FILE] [--size WxH]\n"
           "                        [--samples K --range A B]\n";
    return 2;
  }
  // A show source is compiled as build would; a data file is decoded.
  std::unique_ptr<ShowModel> owned;
  std::optional<IdTable> ids;
  // A name ending in ".json" and longer than five characters is compiled; anything else is
  // decompressed and decoded.
  const bool isSource = a.data.size() > 5 && a.data.compare(a.data.size() - 5, 5, ".json") == 0;
  if (isSource) {
    CompileResult r = compileFile(a.data);
    if (!r.show) {
      for (const Diagnostic& d : r.errors) err << d.text() << "\n";
      return 1;
    }
    owned = std::move(r.show);
    // For a source, the ids come from the compiled show itself, so --id needs no separate table.
    ids = collectIds(*owned);
  } else {
    auto file = readFileBytes(a.data);
    if (!file) {
      err << "pelmar-show: cannot read " << a.data << "\n";
      return 1;
    }
    std::string error;
    std::vector<uint8_t> stream;
    if (!decompressShow(file->data(), file->size(), stream, error)) {
      err << a.data << ": " << error << "\n";
      return 1;
    }
    DecodeResult decoded = decodeShow(stream);
    if (!decoded.show) {
      err << a.data << ": " << decoded.error << "\n";
      return 1;
    }
    owned = std::move(decoded.show);
    // The id table beside a data file is read only when an id must be looked up.
    if (!a.id.empty()) ids = readIdTable(a.data, stream);
  }
  ShowModel& show = *owned;
  if (!a.id.empty()) {
    // The ids dump writes: the source's (or the id table's), and made-up
    // ones such as "renderMerge_1" for the others.
    decompile(show, ids ? &*ids : nullptr);
    const OpNode* found = findId(show.main, a.id);
    if (!found) {
      err << a.data << ": no operator of the main graph has the id " << quoteString(a.id);
      if (!isSource && !ids)
        err << " (no id table for this file: " << idTablePath(a.data)
            << " is missing or was written for other data, so the ids are those dump makes up)";
      err << "\n";
      return 1;
    }
    // From here on, --id takes the same path as --op.
    a.op = found->number;
  }
  const OpNode* node = findNumber(show.main, a.op);
  if (!node) {
    err << a.data << ": the main graph has no operator " << a.op << "\n";
    return 1;
  }
  // Used as the prefix of the messages below and passed to the graphics evaluation.
  const std::string name = "operator " + std::to_string(a.op) + " (" + node->cls->name + ")";
  dropLoadingScreen(show);
  if (node->cls->family == Family::Scene || node->cls->family == Family::Render)
    return evalGraphics(show, *node, GraphicsEval{name, a.time, a.width, a.height, a.out}, err);

  // Resets the shared DemoContext before loading, since the loader and the time setup below work
  // through that one instance.
  DemoContext::reset();
  GraphLoader loader;
  // The model is encoded again and loaded as the player loads a data file; any failure in opening
  // or loading reports the loader's error.
  if (!loader.openData(encodeShow(show)) || !loader.loadMain(false)) {
    err << a.data << ": " << loader.error() << "\n";
    return 1;
  }
  const Graph& graph = loader.graph();
  // The time as a frame of the player sees it: the show time everywhere, then
  // the clip-local time inside the active clips.
  DemoContext& ctx = DemoContext::instance();
  // The show time is set first; then each clip active at that time maps it to its clip-local time,
  // in that order.
  ctx.setTime(a.time);
  for (TimelineClip* clip : ctx.activeClips(a.time)) clip->mapTime(a.time);

  // The graph table is indexed by operator number; a number past its end, or an empty slot, is
  // reported as not loaded.
  Operator* op = size_t(a.op) < graph.table.size() ? graph.table[size_t(a.op)] : nullptr;
  if (!op) {
    err << name << ": not in the loaded graph\n";
    return 1;
  }
  // The casts are tried in order and the first match decides the writer; a float is read directly,
  // while the bitmap, mesh, array and spline branches call update() first.
  if (auto* f = dynamic_cast<FloatOperator*>(op)) {
    SourceValue o = SourceValue::makeObject();
    o.add("value", SourceValue::makeFloat(f->getValue()));
    return writeJson(o, a, out, err);
  }
  if (auto* b = dynamic_cast<BitmapOperator*>(op)) {
    b->update();
    return writeBitmap(b->getBitmap(), a, err);
  }
  if (auto* m = dynamic_cast<MeshOperator*>(op)) {
    m->update();
    return writeJson(meshJson(m->mesh()), a, out, err);
  }
  if (auto* arr = dynamic_cast<ArrayOperator*>(op)) {
    arr->update();
    const FloatArray& fa = arr->floatArray();
    SourceValue o = SourceValue::makeObject();
    SourceValue& vs = o.add("values", SourceValue::makeArray());
    for (int32_t i = 0; i < fa.count; ++i) vs.push(SourceValue::makeFloat(fa.values[i]));
    return writeJson(o, a, out, err);
  }
  if (auto* s = dynamic_cast<SplineOperator*>(op)) {
    s->update();
    SourceValue o = SourceValue::makeObject();
    SourceValue& pts = o.add("points", SourceValue::makeArray());
    for (int32_t i = 0; i < a.samples; ++i) {
      // With one sample only rangeA is used, which avoids dividing by zero; otherwise, with 5
      // samples over 0..2, i = 1 gives u = 0.5.
      const float u =
          a.samples == 1 ? a.rangeA : float(double(a.rangeA) + (double(a.rangeB) - a.rangeA) * i / (a.samples - 1));
      Vec3 p;
      s->evaluate(p, u);
      pts.push(vec(&p.x, 3));
    }
    return writeJson(o, a, out, err);
  }
  if (auto* t = dynamic_cast<StringOperator*>(op)) {
    SourceValue o = SourceValue::makeObject();
    // The text is converted so that any bytes keep the JSON valid.
    o.add("text", SourceValue::makeString(textAsUtf8(t->getText())));
    return writeJson(o, a, out, err);
  }
  if (auto* d2 = dynamic_cast<Float2Adapter*>(op)) {
    // Two- and three-component values are read one component at a time and written as a "values"
    // array.
    const float v[2] = {d2->component(0)->getValue(), d2->component(1)->getValue()};
    SourceValue o = SourceValue::makeObject();
    o.add("values", vec(v, 2));
    return writeJson(o, a, out, err);
  }
  if (auto* d3 = dynamic_cast<Float3Adapter*>(op)) {
    const float v[3] = {d3->component(0)->getValue(), d3->component(1)->getValue(), d3->component(2)->getValue()};
    SourceValue o = SourceValue::makeObject();
    o.add("values", vec(v, 3));
    return writeJson(o, a, out, err);
  }
  // Reached when none of the casts above match the loaded operator.
  err << name << ": eval has no way to show this operator's result\n";
  return 1;
}

}  // namespace pelmar::show
