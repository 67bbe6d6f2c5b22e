// The show source read into a ShowModel: top-level sections, operators with
// their parameters, own records and inputs, embedded assets. Checks that need
// the whole show (ids, links, cycles, counts) follow in checker.cpp.
#include <algorithm>

#include "show/assets.h"
#include "show/compile_state.h"
#include "bitmap/bitmap_operator.h"
#include "show/show_binary.h"
#include "show/suggest.h"

namespace pelmar::show {

std::string Diagnostic::text() const {
  std::string s = line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
  if (severity == Severity::Warning) s += "warning: ";
  if (severity == Severity::ClipError) s += "error: ";
  if (!where.empty()) s += where + ": ";
  return s + message;
}

// Gives the operator's path, then its class name ("?" while the class is unknown) and the quoted
// id if one was read. For example, path "graph[2]" with no class and no id gives "graph[2] (?)".
std::string describeOperator(const OpNode& op) {
  std::string s = op.path + " (" + (op.cls ? op.cls->name : "?");
  if (!op.id.empty()) s += " " + quoteString(op.id);
  return s + ")";
}

namespace {

// Accepts only a value of Int type that lies in int32 range, so a float such as 3.0 or an integer
// beyond 2^31-1 is rejected. On failure `out` is left unchanged, which callers use to keep a
// preset value.
bool readInt32(const SourceValue& v, int32_t& out) {
  if (v.type != SourceValue::Type::Int || v.integer < INT32_MIN || v.integer > INT32_MAX) return false;
  out = int32_t(v.integer);
  return true;
}

// The catalogue's parameter list ends at the first entry whose name is null. A class with none
// gives "no parameters"; two names a and b give "parameters a, b".
std::string paramNames(const ClassInfo& cls) {
  std::string s;
  for (int i = 0; cls.params[i].name; ++i) s += (i ? ", " : "") + std::string(cls.params[i].name);
  return s.empty() ? "no parameters" : "parameters " + s;
}

// Maps each own-record kind to the source field that holds it. This is used both to accept that
// field in readOperator and to name it in hints.
const char* recordKey(OwnRecord r) {
  switch (r) {
    case OwnRecord::Size: return "size";
    case OwnRecord::Png: return "png";
    case OwnRecord::Mesh: return "mesh";
    case OwnRecord::TaggedFloat: return "value";
    case OwnRecord::String: return "text";
    case OwnRecord::None: break;
  }
  return "";
}

// Reads source values into OpNodes and GraphModels. Every problem goes to the shared CompileState
// and reading goes on, so one pass reports as many problems as possible.
class SourceReader {
 public:
  explicit SourceReader(CompileState& st) : st_(st) {}

  // Returns nullptr only when the operator itself cannot be formed: too deep, not an object, no
  // string "type", or an unknown class. Other problems are reported and the operator is still
  // returned. The id is read before the class check, so a bad id is reported alongside an unknown
  // class.
  std::unique_ptr<OpNode> readOperator(const SourceValue& v, const std::string& path, int graph, int depth) {
    auto op = std::make_unique<OpNode>();
    op->path = path;
    op->line = v.line;
    // The player reads operators at nesting levels 0 .. kMaxTreeDepth - 1.
    if (depth >= kMaxTreeDepth) {
      st_.error(v.line, path, "operator tree nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
      return nullptr;
    }
    if (!v.isObject()) {
      st_.error(v.line, path, "an operator is an object {\"type\": ..., ...}, got " + brief(v));
      return nullptr;
    }
    const SourceValue* type = v.find("type");
    if (!type || !type->isString()) {
      st_.error(v.line, path, "an operator needs \"type\": \"ClassName\"");
      return nullptr;
    }
    op->cls = classInfo(type->text);
    if (const SourceValue* id = v.find("id")) {
      if (!id->isString() || id->text.empty())
        st_.error(id->line, describeOperator(*op), "an id is a non-empty string, got " + brief(*id));
      else
        op->id = id->text;
    }
    if (!op->cls) {
      st_.error(type->line, path, "unknown class " + quoteString(type->text) + didYouMean(type->text, classNames()));
      return nullptr;
    }
    const ClassInfo& cls = *op->cls;
    const std::string where = describeOperator(*op);

    // Parameters: catalogue defaults, then what the source gives.
    const int pc = paramCount(cls.params);
    // Every slot first gets its catalogue default, so params stays indexed in catalogue order and
    // any parameter the source omits keeps its default.
    for (int i = 0; i < pc; ++i) op->params.push_back(defaultValue(cls.params[i]));
    if (const SourceValue* params = v.find("params")) {
      if (!params->isObject()) {
        st_.error(params->line, where, "\"params\" is an object of parameter values by name");
      } else {
        for (const auto& [name, value] : params->members) {
          // Stays -1 when no catalogue name matches. The unknown name is then reported with the
          // class's full parameter list and a close-spelling suggestion, and the value is skipped.
          int index = -1;
          for (int i = 0; i < pc; ++i)
            if (name == cls.params[i].name) index = i;
          if (index < 0) {
            std::vector<std::string_view> names;
            for (int i = 0; i < pc; ++i) names.push_back(cls.params[i].name);
            st_.error(value.line, where,
                      "unknown parameter " + quoteString(name) + " (" + cls.name + " has " + paramNames(cls) + ")" +
                          didYouMean(name, names));
            continue;
          }
          const ParamSpec& paramEntry = cls.params[index];
          // Parses the source value into the default-filled slot for this parameter. The label
          // names the parameter and its kind for any message readValue reports.
          readValue(st_, value, paramEntry.kind, op->params[size_t(index)], *op, graph,
                    "parameter " + quoteString(name) + " (" + kindName(paramEntry.kind) + ")",
                    paramDoc(cls, index).names);
        }
      }
    }

    // Runs after the parameters and before the inputs. Only the fields named by the class's
    // own-record kind are read here.
    readRecord(v, *op, graph);

    if (const SourceValue* inputs = v.find("inputs")) {
      if (!inputs->isArray()) {
        st_.error(inputs->line, where, "\"inputs\" is an array of operators");
      } else {
        // Each child is read at depth + 1 with a path such as "graph[0].inputs[2]". A child that
        // returns nullptr is dropped, so `inputs` can hold fewer operators than the source array.
        for (size_t i = 0; i < inputs->items.size(); ++i)
          if (auto child =
                  readOperator(inputs->items[i], path + ".inputs[" + std::to_string(i) + "]", graph, depth + 1))
            op->inputs.push_back(std::move(child));
      }
    }
    if (const SourceValue* cc = v.find("childCount")) {
      int32_t n;
      // Inputs are already read at this point, so the "no inputs" test sees the final list. For
      // example, -2 on a leaf is accepted, while 0, 3, or -2 on an operator with inputs is an
      // error.
      if (!readInt32(*cc, n) || n >= 0 || !op->inputs.empty())
        st_.error(cc->line, where, "\"childCount\" is only for an operator without inputs and is negative");
      else
        op->negativeChildCount = n;
    }

    // Every remaining member counts as an unknown field unless it is a common key or this class's
    // record key. "obj" is also allowed for Mesh and "keepBytes" for Png. When the name is the
    // record key of some other class, the message adds which record this class has.
    for (const auto& m : v.members) {
      static const char* const kKnown[] = {"type", "id", "params", "inputs", "childCount"};
      if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return m.first == k; }) !=
          std::end(kKnown))
        continue;
      if (m.first == recordKey(cls.record) || (cls.record == OwnRecord::Mesh && m.first == "obj") ||
          (cls.record == OwnRecord::Png && m.first == "keepBytes"))
        continue;
      std::string hint;
      if (m.first == "size" || m.first == "png" || m.first == "mesh" || m.first == "obj" || m.first == "value" ||
          m.first == "text")
        hint = std::string(" (") + cls.name + " has " +
               (cls.record == OwnRecord::None ? std::string("no own record")
                                              : "\"" + std::string(recordKey(cls.record)) + "\"") +
               ")";
      st_.error(m.second.line, where, "unknown field " + quoteString(m.first) + hint);
    }
    return op;
  }

  // Roots are read at depth 0 with paths such as "graph[3]". Links are read only as ids and
  // positions here; resolving them is left to later checks.
  void readGraph(const SourceValue* ops, const SourceValue* links, GraphModel& g, const std::string& prefix,
                 int graph) {
    if (ops) {
      if (!ops->isArray()) {
        st_.error(ops->line, prefix, "the graph is an array of operators");
      } else {
        for (size_t i = 0; i < ops->items.size(); ++i)
          if (auto op = readOperator(ops->items[i], prefix + "[" + std::to_string(i) + "]", graph, 0))
            g.roots.push_back(std::move(op));
      }
    }
    if (!links) return;
    // The prefix tells which graph is being read, so link messages point at "links" for the main
    // graph and at "loadingScreen.links" for the loading screen.
    const std::string where = prefix == "graph" ? "links" : "loadingScreen.links";
    if (!links->isArray()) {
      st_.error(links->line, where, "\"links\" is an array of {\"target\", \"source\", \"position\"}");
      return;
    }
    for (size_t i = 0; i < links->items.size(); ++i) {
      const SourceValue& l = links->items[i];
      const std::string at = where + "[" + std::to_string(i) + "]";
      const SourceValue* t = l.find("target");
      const SourceValue* s = l.find("source");
      const SourceValue* p = l.find("position");
      Link link;
      link.line = l.line;
      link.position = -1;  // append, settled by the checker
      // A link that lacks a string target or source is reported and skipped. A link with unknown
      // extra fields is reported but still kept.
      if (!l.isObject() || !t || !s || !t->isString() || !s->isString()) {
        st_.error(l.line, at, "a link is {\"target\": id, \"source\": id, \"position\": n}");
        continue;
      }
      // When "position" is absent, the -1 set above stays. A non-integer fails readInt32 and
      // leaves -1 in place, a negative integer is rejected, and both of those skip the link.
      if (p && (!readInt32(*p, link.position) || link.position < 0)) {
        st_.error(p->line, at, "\"position\" is an input index of 0 or more, got " + brief(*p));
        continue;
      }
      for (const auto& m : l.members)
        if (m.first != "target" && m.first != "source" && m.first != "position")
          st_.error(m.second.line, at, "unknown field " + quoteString(m.first));
      link.targetId = t->text;
      link.sourceId = s->text;
      g.links.push_back(std::move(link));
    }
  }

 private:
  void readRecord(const SourceValue& v, OpNode& op, int graph) {
    const std::string where = describeOperator(op);
    switch (op.cls->record) {
      case OwnRecord::None: return;
      case OwnRecord::Size: {
        const SourceValue* s = v.find("size");
        // This 512 stays when "size" is absent. The range check is inclusive, so [0, 0] and
        // [kMaxBitmapSide, kMaxBitmapSide] are both accepted.
        op.size[0] = op.size[1] = 512;  // the default bitmap size
        if (s && (!s->isArray() || s->items.size() != 2 || !readInt32(s->items[0], op.size[0]) ||
                  !readInt32(s->items[1], op.size[1])))
          st_.error(s->line, where, "\"size\" is [width, height] in pixels, got " + brief(*s));
        else if (op.size[0] < 0 || op.size[1] < 0 || op.size[0] > kMaxBitmapSide || op.size[1] > kMaxBitmapSide)
          st_.error(s->line, where,
                    "size " + std::to_string(op.size[0]) + "x" + std::to_string(op.size[1]) + " must be 0.." +
                        std::to_string(kMaxBitmapSide) + " pixels per side");
        return;
      }
      case OwnRecord::TaggedFloat:
        // The value starts as a float default of 0 and is replaced only when "value" is present.
        // The String case below works the same way with an empty text default.
        op.value = defaultValue(floatParam("value", 0));
        if (const SourceValue* x = v.find("value")) readValue(st_, *x, ParamKind::Float, op.value, op, graph, "value");
        return;
      case OwnRecord::String:
        op.value = defaultValue(stringParam("text", ""));
        if (const SourceValue* x = v.find("text")) readValue(st_, *x, ParamKind::String, op.value, op, graph, "text");
        return;
      case OwnRecord::Png: {
        const SourceValue* p = v.find("png");
        // The PNG is mandatory. The line reported is the field's line when "png" exists but is not
        // a string, and otherwise the operator's line.
        if (!p || !p->isString()) {
          st_.error(p ? p->line : v.line, where, "needs \"png\": \"path/to/image.png\"");
          return;
        }
        op.pngPath = p->text;
        // Relative paths are resolved against the source file's directory, not the working
        // directory.
        const std::string file = resolvePath(st_.dir, p->text);
        auto bytes = readFileBytes(file);
        if (!bytes) {
          st_.error(p->line, where, "cannot read " + file);
          return;
        }
        // A length of 0 means no complete PNG was found. Otherwise `len` covers the file up to its
        // end chunk.
        const size_t len = pngLength(bytes->data(), bytes->size());
        if (len == 0) {
          st_.error(p->line, where, file + " is not a complete PNG file");
          return;
        }
        bytes->resize(len);  // the player reads up to IEND; anything after it is not part of the image
        const std::string problem = checkPng(*bytes);
        if (!problem.empty()) {
          st_.error(p->line, where, file + " does not decode: " + problem);
          return;
        }
        // The player shows a red square for every kind but 8-bit RGB and
        // RGBA, so such an image is embedded converted, unless the source
        // asks for its bytes as they are (dump does, for an image it took from
        // a data.bin: rebuilding gives the same file).
        const std::string kind = pngKindNotShown(*bytes);
        const SourceValue* keep = v.find("keepBytes");
        // The type of "keepBytes" is checked even for an image the player shows correctly. A
        // non-Bool value stops the record without storing the image.
        if (keep && keep->type != SourceValue::Type::Bool) {
          st_.error(keep->line, where, "\"keepBytes\" is true or false, got " + brief(*keep));
          return;
        }
        op.pngKeepBytes = keep && keep->boolean;
        // There are three outcomes. A kind the player does not show plus keepBytes gives a warning
        // and keeps the bytes. Such a kind without keepBytes is converted with a warning, or gives
        // an error if conversion fails. An empty kind stores the trimmed bytes unchanged.
        if (!kind.empty() && op.pngKeepBytes) {
          st_.finding(Severity::Warning, p->line, where,
                      file + " is " + kind +
                          ", which the player shows as a red square; embedded as it is "
                          "(\"keepBytes\")");
        } else if (!kind.empty()) {
          std::vector<uint8_t> converted;
          const std::string failed = convertPngToRgba8(*bytes, converted);
          if (!failed.empty()) {
            st_.error(p->line, where, file + " is " + kind + " and does not convert to 8-bit RGBA: " + failed);
            return;
          }
          st_.finding(Severity::Warning, p->line, where,
                      file + " is " + kind +
                          ", which the player shows as a red square; embedded converted to "
                          "8-bit RGBA");
          *bytes = std::move(converted);
        }
        op.png = std::move(*bytes);
        return;
      }
      case OwnRecord::Mesh: {
        const SourceValue* obj = v.find("obj");
        const SourceValue* mesh = v.find("mesh");
        // True when both fields are present or both are absent; either way is an error, because
        // exactly one of them must be given.
        if (!!obj == !!mesh) {
          st_.error(v.line, where,
                    "needs one of \"obj\": \"file.obj\" or \"mesh\": \"file.mesh.json\" (or an inline mesh)");
          return;
        }
        // Stores the OBJ path and then imports the file into op.mesh. Any import error text is
        // reported as it is.
        if (obj) {
          if (!obj->isString()) {
            st_.error(obj->line, where, "\"obj\" is the path of a Wavefront OBJ file");
            return;
          }
          op.meshPath = obj->text;
          std::string error;
          if (!importObj(resolvePath(st_.dir, obj->text), op.mesh, error)) st_.error(obj->line, where, error);
          return;
        }
        // An inline mesh object is converted directly and leaves meshPath empty.
        if (mesh->isObject()) {
          const std::string problem = meshFromSource(*mesh, op.mesh);
          if (!problem.empty()) st_.error(mesh->line, where, "mesh: " + problem);
          return;
        }
        if (!mesh->isString()) {
          st_.error(mesh->line, where, "\"mesh\" is the path of a mesh file or an inline mesh object");
          return;
        }
        op.meshPath = mesh->text;
        const std::string file = resolvePath(st_.dir, mesh->text);
        auto bytes = readFileBytes(file);
        if (!bytes) {
          st_.error(mesh->line, where, "cannot read " + file);
          return;
        }
        // The mesh file is parsed with the same parser as the show source. Either the parse error
        // or the mesh conversion problem is reported, prefixed by the file path.
        ParseResult parsed = parseSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        std::string problem = parsed.value ? meshFromSource(*parsed.value, op.mesh) : parsed.error;
        if (!problem.empty()) st_.error(mesh->line, where, file + ": " + problem);
        return;
      }
    }
  }

  CompileState& st_;
};

}  // namespace

// Works in stages: parse, check that the root is an object, report unknown sections, read the
// loading screen as graph 1, read the main graph as graph 0, then run checkShow. Any error returns
// only the errors. Structural checks and findings come only for a source with no errors.
CompileResult compileSource(std::string_view text, const std::string& sourcePath) {
  CompileState st;
  st.file = sourcePath;
  st.dir = directoryOf(sourcePath);
  CompileResult result;
  ParseResult parsed = parseSource(text);
  if (!parsed.value) {
    // "line N: message"
    int line = 0;
    std::string msg = parsed.error;
    if (msg.rfind("line ", 0) == 0) {
      line = std::atoi(msg.c_str() + 5);
      msg = msg.substr(msg.find(": ") + 2);
    }
    result.errors.push_back({sourcePath, line, "", msg});
    return result;
  }
  const SourceValue& root = *parsed.value;
  if (!root.isObject()) {
    st.error(root.line, "", "a show source is an object with a \"graph\"");
    result.errors = std::move(st.errors);
    return result;
  }
  auto show = std::make_unique<ShowModel>();
  SourceReader reader(st);
  // An unknown section is reported with a suggestion, and reading still goes on with the known
  // sections.
  for (const auto& m : root.members) {
    // "editor" holds what only the editor reads (the tempo); the build ignores it.
    static const char* const kKnown[] = {"$schema",  "loadingScreen", "graph",         "links", "timeline",
                                         "settings", "progressTotal", "trailingBytes", "editor"};
    if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return m.first == k; }) ==
        std::end(kKnown))
      st.error(m.second.line, "",
               "unknown section " + quoteString(m.first) + didYouMean(m.first, {std::begin(kKnown), std::end(kKnown)}));
  }
  if (const SourceValue* ls = root.find("loadingScreen")) {
    // This flag is set as soon as the section exists, even when its contents are malformed.
    show->hasLoading = true;
    if (!ls->isObject()) {
      st.error(ls->line, "loadingScreen", "the loading screen is {\"graph\": [...], \"links\": [...]}");
    } else {
      for (const auto& m : ls->members)
        if (m.first != "graph" && m.first != "links")
          st.error(m.second.line, "loadingScreen", "unknown field " + quoteString(m.first));
      reader.readGraph(ls->find("graph"), ls->find("links"), show->loading, "loadingScreen.graph", 1);
    }
  }
  const SourceValue* graph = root.find("graph");
  // A missing graph is reported, but readGraph still runs so that the section's "links" are read
  // and checked.
  if (!graph) st.error(root.line, "", "a show source needs a \"graph\": [...]");
  reader.readGraph(graph, root.find("links"), show->main, "graph", 0);
  checkShow(st, *show, root);
  if (!st.errors.empty()) {
    std::stable_sort(st.errors.begin(), st.errors.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    result.errors = std::move(st.errors);
    return result;
  }
  // This runs only for a show free of errors. Its findings are sorted together with the warnings
  // from reading, such as the PNG conversion notes.
  checkStructure(st, *show);
  std::stable_sort(st.findings.begin(), st.findings.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  result.findings = std::move(st.findings);
  result.show = std::move(show);
  return result;
}

CompileResult compileFile(const std::string& sourcePath) {
  auto bytes = readFileBytes(sourcePath);
  if (!bytes) {
    CompileResult r;
    r.errors.push_back({sourcePath, 0, "", "cannot read the file"});
    return r;
  }
  return compileSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), sourcePath);
}

}  // namespace pelmar::show
