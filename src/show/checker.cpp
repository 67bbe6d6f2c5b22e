// Whole-show checks of a compiled source, and operator numbering:
//
//   [numbering]  pre-order numbers per graph, ids, the 9,999 limit
//   [links]      parameter links and cross links: the id exists, is in the
//                same graph, and is of a kind the link can take
//   [cycles]     no operator depends on itself through inputs and links
//   [sections]   timeline, settings binding, progress total, loading screen
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "graph/graph_shape.h"
#include "show/compile_state.h"
#include "show/suggest.h"

namespace pelmar::show {

namespace {

// An operator and the graph it belongs to: 0 for the main graph, 1 for the loading screen,
// indexing kGraphNames.
struct Entry {
  OpNode* op;
  int graph;
};

const char* kGraphNames[2] = {"the main graph", "the loading screen"};

// The methods must run in the order checkShow uses. number fills ops_ and ids_, which find and
// everything after depend on. paramLinks and crossLinks fill valueLinks_ and the cross-edge tables
// that shape reads.
class Checker {
 public:
  Checker(CompileState& st, ShowModel& show) : st_(st), show_(show) {}

  // [numbering] ------------------------------------------------------------
  void number(GraphModel& g, int graph) {
    // Numbers start at 1, since each operator takes the list size after being pushed. For a root A
    // with inputs B and C, where B has input D: A=1, B=2, D=3, C=4. Roots and inputs are pushed in
    // reverse so the first one is popped first.
    auto& list = ops_[graph];
    // Explicit stack: pre-order, children in input order.
    std::vector<OpNode*> stack;
    for (auto it = g.roots.rbegin(); it != g.roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      OpNode* op = stack.back();
      stack.pop_back();
      list.push_back(op);
      op->number = int32_t(list.size());
      for (auto it = op->inputs.rbegin(); it != op->inputs.rend(); ++it) stack.push_back(it->get());
      if (op->id.empty()) continue;
      // ids_ is shared by both graphs, so an id repeated across graphs is also reported. emplace
      // keeps the first owner, so find later resolves to it.
      auto [at, fresh] = ids_.emplace(op->id, Entry{op, graph});
      if (!fresh)
        st_.error(op->line, describeOperator(*op),
                  "id " + quoteString(op->id) + " is already used by " + describeOperator(*at->second.op) +
                      " on line " + std::to_string(at->second.op->line));
    }
    // Reported at list[kMaxOperators], the first operator numbered past the limit.
    if (list.size() > size_t(kMaxOperators))
      st_.error(list[size_t(kMaxOperators)]->line, describeOperator(*list[size_t(kMaxOperators)]),
                std::string(kGraphNames[graph]) + " has " + std::to_string(list.size()) +
                    " operators; the player's table holds " + std::to_string(kMaxOperators));
  }

  // An operator by id in the given graph, or null after reporting.
  OpNode* find(const std::string& id, int graph, int line, const std::string& where, const std::string& what) {
    // Because ids_ spans both graphs, an id found in the other graph gets its own message.
    // Suggestions come only from ids in the requested graph.
    auto it = ids_.find(id);
    if (it == ids_.end()) {
      std::vector<std::string_view> known;
      for (const auto& [name, entry] : ids_)
        if (entry.graph == graph) known.push_back(name);
      st_.error(line, where,
                what + " names " + quoteString(id) + ", but no operator has that id" + didYouMean(id, known));
      return nullptr;
    }
    if (it->second.graph != graph) {
      st_.error(line, where,
                what + " names " + quoteString(id) + ", which is in " + kGraphNames[it->second.graph] + ", not in " +
                    kGraphNames[graph]);
      return nullptr;
    }
    return it->second.op;
  }

  // [links] ----------------------------------------------------------------
  static bool isFloatFamily(const ClassInfo& c) {
    // The adapters belong to the float family but feed two or three components, so a one-value
    // link cannot use them.
    return c.family == Family::Float && c.id != TypeIds::Float2Adapter && c.id != TypeIds::Float3Adapter;
  }

  // Each bad link is reported and skipped, so one compile lists them all. A good link gets its
  // target's pre-order number and is recorded in valueLinks_ for shape.
  void paramLinks() {
    for (const CompileState::PendingLink& l : st_.links) {
      const std::string where = describeOperator(*l.owner);
      OpNode* target = find(l.value->linkId, l.graph, l.value->line, where, l.what + " link");
      if (!target) continue;
      const ClassInfo& c = *target->cls;
      std::string need;
      switch (l.kind) {
        case ParamKind::Int:
        case ParamKind::Float:
          if (!isFloatFamily(c))
            need = "an int or float link needs a float operator (FloatOperator, Add, LocalTime, ...)";
          break;
        case ParamKind::Vector2Int:
        case ParamKind::Vector2Float:
          if (c.id != TypeIds::Float2Adapter) need = "a 2-component link needs a Float2Adapter";
          break;
        case ParamKind::Vector3Int:
        case ParamKind::Vector3Float:
          if (c.id != TypeIds::Float3Adapter) need = "a 3-component link needs a Float3Adapter";
          break;
        case ParamKind::String:
          if (c.family != Family::Text) need = "a text link needs a text operator (StringOperator, TextAdd, ...)";
          break;
        default: need = "this kind cannot be linked"; break;
      }
      if (!need.empty()) {
        st_.error(l.value->line, where, l.what + " links to " + describeOperator(*target) + ": " + need);
        continue;
      }
      l.value->linkNumber = target->number;
      valueLinks_[l.graph].push_back({l.value, target});
    }
  }

  // A link with a negative position is appended after the target's tree inputs and the links
  // already counted for it. For example, a target with two inputs and two such links gets
  // positions 2 and 3. Links with an explicit position still advance the count.
  void crossLinks(GraphModel& g, int graph) {
    const std::string prefix = graph == 0 ? "links" : "loadingScreen.links";
    std::map<OpNode*, int32_t> inputCount;  // tree inputs plus links added so far
    for (size_t i = 0; i < g.links.size(); ++i) {
      Link& l = g.links[i];
      const std::string where = prefix + "[" + std::to_string(i) + "]";
      // Both ends are looked up before either result is tested, so a link with two bad ids reports
      // both.
      OpNode* target = find(l.targetId, graph, l.line, where, "target");
      OpNode* source = find(l.sourceId, graph, l.line, where, "source");
      if (!target || !source) continue;
      auto [it, fresh] = inputCount.emplace(target, int32_t(target->inputs.size()));
      if (l.position < 0) l.position = it->second;
      it->second += 1;
      l.target = target->number;
      l.source = source->number;
      crossEdges_[graph].push_back({source, target});
      crossLinks_[graph].push_back(l);
      crossIndex_[graph].push_back(i);
    }
  }

  // [cycles] ---------------------------------------------------------------
  // The player refuses a graph whose invalidation can run in a circle, whose
  // longest chain of dependents is longer than kMaxDependencyDepth, or whose
  // dependency paths are too many to walk (graph/graph_shape.h). This builds the
  // same graph of invalidation edges from the model: operators, parameter
  // operators, their components, animation curves and their time sources,
  // adapter components; an adapter passes changes on only through its
  // components, never to its tree parent or link targets. With `reads` set
  // it also follows what updates and the clip analysis read: every input,
  // an adapter included, so an adapter that reads an operator reading it
  // back is found as well.
  struct Shape {
    // An edge u -> v means a change at u invalidates v. owner maps every node, components
    // included, back to its operator for messages.
    std::vector<std::vector<int>> next;
    std::vector<const OpNode*> owner;
    // Edges made by links (parameter, value and cross links), for naming the
    // link that closes a cycle.
    struct LinkEdge {
      int line;
      std::string where, what;
    };
    std::map<std::pair<int, int>, LinkEdge> links;
    int add(const OpNode* op) {
      next.emplace_back();
      owner.push_back(op);
      return int(next.size()) - 1;
    }
  };

  static bool isAdapter(const OpNode* op) {
    return op->cls->id == TypeIds::Float2Adapter || op->cls->id == TypeIds::Float3Adapter;
  }

  // Nodes: one per operator, then one per adapter component, each fed by its adapter. The loops
  // below add input edges, own-value feeds, parameter nodes and cross links. With reads false,
  // edges out of an adapter other than its component edges are skipped.
  void shape(GraphModel& g, int graph, bool reads) {
    Shape sh;
    std::map<const OpNode*, int> node;
    std::map<const OpNode*, std::vector<int>> adapterOutputs;
    for (OpNode* op : ops_[graph]) node[op] = sh.add(op);
    for (OpNode* op : ops_[graph])
      if (isAdapter(op))
        for (int k = 0; k < (op->cls->id == TypeIds::Float2Adapter ? 2 : 3); ++k) {
          adapterOutputs[op].push_back(sh.add(op));
          sh.next[size_t(node[op])].push_back(adapterOutputs[op].back());
        }
    std::map<const Value*, const OpNode*> linked;  // resolved link targets
    for (auto& [from, to] : valueLinks_[graph]) linked[from] = to;

    // A tagged value feeding `target`: curves with their time source, or a link.
    auto feed = [&](const Value& v, ParamKind kind, const OpNode* owner, const std::vector<int>& targets,
                    const std::string& what) {
      // Each animated target gets its own curve node, and one shared time node per value feeds
      // them all. String values take no animation edges.
      if (v.tag == uint8_t(Tag::Animation) && kind != ParamKind::String) {
        const int time = sh.add(owner);
        for (int t : targets) {
          const int curve = sh.add(owner);
          sh.next[size_t(time)].push_back(curve);
          sh.next[size_t(curve)].push_back(t);
        }
      } else if (v.tag == uint8_t(Tag::Link)) {
        auto it = linked.find(&v);
        if (it == linked.end()) return;
        const Shape::LinkEdge edge{v.line, describeOperator(*owner), what + " link to " + quoteString(v.linkId)};
        if (isAdapter(it->second)) {
          const auto& outs = adapterOutputs[it->second];
          // Component k of the adapter feeds target k, up to the smaller count. For example, a
          // Float3Adapter linked to a Vector3Float parameter gives adapter -> component k ->
          // parameter component k -> parameter -> operator.
          for (size_t k = 0; k < targets.size() && k < outs.size(); ++k) {
            sh.next[size_t(outs[k])].push_back(targets[k]);
            sh.links[{outs[k], targets[k]}] = edge;
          }
        } else {
          // A non-adapter source feeds only the first target.
          sh.next[size_t(node[it->second])].push_back(targets[0]);
          sh.links[{node[it->second], targets[0]}] = edge;
        }
      }
    };
    for (OpNode* op : ops_[graph]) {
      const int self = node[op];
      for (auto& in : op->inputs)
        if (reads || !isAdapter(in.get())) sh.next[size_t(node[in.get()])].push_back(self);
      if (op->cls->record == OwnRecord::TaggedFloat) feed(op->value, ParamKind::Float, op, {self}, "value");
      if (op->cls->record == OwnRecord::String) feed(op->value, ParamKind::String, op, {self}, "text");
      // The class's parameter table ends at the entry whose name is null.
      for (int i = 0; op->cls->params[i].name; ++i) {
        const ParamKind kind = op->cls->params[i].kind;
        const int param = sh.add(op);
        sh.next[size_t(param)].push_back(self);
        std::vector<int> targets{param};
        // Int, Float and String parameters take their feed on the parameter node itself. Every
        // other kind gets one node per component, each feeding the parameter node.
        const bool components = kind != ParamKind::Int && kind != ParamKind::Float && kind != ParamKind::String;
        if (components) {
          targets.clear();
          for (int k = 0; k < kindComponents(kind); ++k) {
            targets.push_back(sh.add(op));
            sh.next[size_t(targets.back())].push_back(param);
          }
        }
        feed(op->params[size_t(i)], kind, op, targets,
             std::string("parameter ") + quoteString(op->cls->params[i].name));
      }
    }
    for (size_t i = 0; i < crossEdges_[graph].size(); ++i) {
      auto [from, to] = crossEdges_[graph][i];
      if (!reads && isAdapter(from)) continue;
      sh.next[size_t(node[from])].push_back(node[to]);
      const Link& l = crossLinks_[graph][i];
      sh.links[{node[from], node[to]}] = {
          l.line, (graph == 0 ? "links[" : "loadingScreen.links[") + std::to_string(crossIndex_[graph][i]) + "]",
          "the link from " + quoteString(l.sourceId) + " to " + quoteString(l.targetId)};
    }

    // The same judgement as the player's loader (graph/graph_shape.h).
    const ShapeProblem problem = analyseShape(sh.next);
    // problem.node is negative when no single node is at fault; op is only dereferenced for the
    // two kinds that name an operator.
    const OpNode* op = problem.node >= 0 ? sh.owner[size_t(problem.node)] : nullptr;
    switch (problem.kind) {
      case ShapeProblem::None: break;
      case ShapeProblem::Cycle: reportCycle(sh, problem.cycle); break;
      case ShapeProblem::LongChain:
        st_.error(op->line, describeOperator(*op),
                  "starts a chain of more than " + std::to_string(kMaxDependencyDepth) +
                      " dependent operators (parameters included), longer than the player follows");
        break;
      case ShapeProblem::ManyPaths:
        st_.error(op->line, describeOperator(*op),
                  "has more than " + std::to_string(kMaxInvalidationWalk) +
                      " dependency paths downstream; the player refuses graphs this costly to invalidate");
        break;
      case ShapeProblem::ManyPathsInAll:
        st_.error(0, kGraphNames[graph],
                  "more than " + std::to_string(kMaxTotalWalk) +
                      " dependency paths in all; the player refuses graphs this costly to update");
        break;
    }
    (void)g;
  }

  // One short line at the link that closes the cycle (the link written last
  // in the file among the cycle's links), naming the operators it goes round.
  void reportCycle(const Shape& sh, const std::vector<int>& cycle) {
    // A cycle passes through several nodes of one operator, such as its parameters and components.
    // Consecutive runs collapse to one name, and the closing repeat of the first is dropped.
    std::vector<const OpNode*> ops;
    for (int v : cycle) {
      const OpNode* op = sh.owner[size_t(v)];
      if (ops.empty() || ops.back() != op) ops.push_back(op);
    }
    if (ops.size() > 1 && ops.front() == ops.back()) ops.pop_back();
    // Starts the round at the lowest-numbered operator, so the message does not depend on where
    // the analysis entered the cycle.
    std::rotate(ops.begin(),
                std::min_element(ops.begin(), ops.end(), [](auto* a, auto* b) { return a->number < b->number; }),
                ops.end());
    auto name = [](const OpNode* op) {
      return std::string(op->cls->name) + (op->id.empty() ? "" : " " + quoteString(op->id));
    };
    std::string round;
    // At most four names are listed. A, B, C gives "A -> B -> C -> A", while six operators give "A
    // -> B -> C -> D -> ... (6 operators)".
    for (size_t i = 0; i < ops.size() && i < 4; ++i) round += name(ops[i]) + " -> ";
    round += ops.size() > 4 ? "... (" + std::to_string(ops.size()) + " operators)" : name(ops.front());
    const Shape::LinkEdge* closing = nullptr;
    for (size_t i = 0; i < cycle.size(); ++i) {
      auto it = sh.links.find({cycle[i], cycle[(i + 1) % cycle.size()]});
      // Among the cycle's edges that came from links, the one on the highest line wins; with >=,
      // ties go to the edge met later in cycle order.
      if (it != sh.links.end() && (!closing || it->second.line >= closing->line)) closing = &it->second;
    }
    if (closing)
      st_.error(closing->line, closing->where, closing->what + " closes a cycle: " + round);
    else
      st_.error(ops.front()->line, describeOperator(*ops.front()), "cyclic graph: " + round);
  }

  // [sections] -------------------------------------------------------------
  static bool toInt(const SourceValue& v, int32_t& out) {
    if (v.type != SourceValue::Type::Int || v.integer < INT32_MIN || v.integer > INT32_MAX) return false;
    out = int32_t(v.integer);
    return true;
  }

  void timeline(const SourceValue* tl) {
    if (!tl) return;
    if (!tl->isArray()) {
      st_.error(tl->line, "timeline", "the timeline is an array of tracks, each an array of clips");
      return;
    }
    // A track is either a plain clip array or an object with "clips". Malformed tracks are
    // skipped, but a track whose clips have errors is still added.
    for (size_t t = 0; t < tl->items.size(); ++t) {
      const SourceValue& tv = tl->items[t];
      const std::string tw = "timeline[" + std::to_string(t) + "]";
      Track track;
      const SourceValue* clips = &tv;
      if (tv.isObject()) {
        clips = tv.find("clips");
        // negativeCount must be a negative integer; a non-empty clips array with a count is
        // reported below.
        if (const SourceValue* c = tv.find("count"))
          if (!toInt(*c, track.negativeCount) || track.negativeCount >= 0)
            st_.error(c->line, tw, "\"count\" of a track without clips is negative");
      }
      if (!clips || !clips->isArray()) {
        st_.error(tv.line, tw, "a track is an array of clips (or {\"clips\": [...]})");
        continue;
      }
      if (!clips->items.empty() && tv.isObject() && tv.find("count"))
        st_.error(tv.find("count")->line, tw, "\"count\" is only for a track without clips");
      for (size_t c = 0; c < clips->items.size(); ++c) {
        const SourceValue& cv = clips->items[c];
        const std::string cw = tw + "[" + std::to_string(c) + "]";
        Clip clip;
        clip.line = cv.line;
        const SourceValue* op = cv.isObject() ? cv.find("operator") : nullptr;
        if (!op || !op->isString()) {
          st_.error(cv.line, cw, "a clip is {\"operator\": id, \"start\": s, \"end\": e, \"offset\": o, \"scale\": k}");
          continue;
        }
        float* fields[] = {&clip.start, &clip.end, &clip.offset, &clip.scale};
        const char* names[] = {"start", "end", "offset", "scale"};
        // start and end are required; offset and scale keep Clip's defaults when absent.
        for (int k = 0; k < 4; ++k) {
          const SourceValue* f = cv.find(names[k]);
          if (!f) {
            if (k < 2) st_.error(cv.line, cw, std::string("a clip needs \"") + names[k] + "\"");
            continue;
          }
          auto x = floatFromValue(*f);
          if (!x)
            st_.error(f->line, cw, std::string("\"") + names[k] + "\" must be a number, got " + brief(*f));
          else
            *fields[k] = *x;
        }
        for (const auto& m : cv.members)
          if (m.first != "operator" && std::find(std::begin(names), std::end(names), m.first) == std::end(names))
            st_.error(m.second.line, cw, "unknown field " + quoteString(m.first));
        clip.id = op->text;
        // Clips name operators of the main graph only. When the id does not resolve, the clip is
        // still added, without a number.
        if (OpNode* target = find(op->text, 0, op->line, cw, "clip")) clip.number = target->number;
        track.clips.push_back(std::move(clip));
      }
      show_.timeline.push_back(std::move(track));
    }
  }

  void settings(const SourceValue* s) {
    if (!s) return;
    if (!s->isObject()) {
      st_.error(s->line, "settings", "the settings binding is an object of operator ids by setting name");
      return;
    }
    // Slots follow the order of kSettingNames; extra is kept apart.
    std::vector<const SourceValue*> given(6, nullptr);
    const SourceValue* extra = nullptr;
    for (const auto& [name, v] : s->members) {
      auto it = std::find_if(std::begin(kSettingNames), std::end(kSettingNames),
                             [&name = name](const char* n) { return name == n; });
      if (it != std::end(kSettingNames))
        given[size_t(it - std::begin(kSettingNames))] = &v;
      else if (name == "extra")
        extra = &v;
      else
        st_.error(v.line, "settings", "unknown setting " + quoteString(name));
    }
    // count is one past the last given slot, and extra forces all six. For example, given only
    // slots 0 and 2, count is 3 and slot 1 is reported missing.
    size_t count = 0;
    for (size_t i = 0; i < 6; ++i)
      if (given[i]) count = i + 1;
    if (extra) count = 6;
    // The binding is a list in a fixed order: an entry needs all before it.
    std::string missing;
    for (size_t i = 0; i < count; ++i)
      if (!given[i]) missing += std::string(missing.empty() ? "" : ", ") + "\"" + kSettingNames[i] + "\"";
    if (!missing.empty()) {
      // The error is placed at the last given entry among the six, else at extra, else at the
      // settings object.
      const SourceValue* last = extra;
      for (size_t i = 0; i < 6; ++i)
        if (given[i]) last = given[i];
      st_.error(last ? last->line : s->line, "settings",
                missing + " must be bound too: the binding is a list, and a later entry is given");
      return;
    }
    // The first five slots need float operators and the sixth an array operator. Ids under extra
    // are bound with no family check.
    for (size_t i = 0; i < count; ++i) bind(*given[i], i < 5 ? Family::Float : Family::Array, kSettingNames[i]);
    if (extra) {
      if (!extra->isArray())
        st_.error(extra->line, "settings", "\"extra\" is an array of ids");
      else
        for (const SourceValue& v : extra->items) bind(v, std::nullopt, "extra");
    }
  }

  // A non-string value adds no entry. A string whose id is not found still adds an entry, with its
  // id but no number.
  void bind(const SourceValue& v, std::optional<Family> family, const std::string& name) {
    SettingEntry e;
    e.line = v.line;
    if (!v.isString()) {
      st_.error(v.line, "settings", quoteString(name) + " is an operator id, got " + brief(v));
      return;
    }
    e.id = v.text;
    if (OpNode* op = find(v.text, 0, v.line, "settings", quoteString(name))) {
      e.number = op->number;
      if (family == Family::Float && !isFloatFamily(*op->cls))
        st_.error(v.line, "settings",
                  quoteString(name) + " is set with a float value, so it needs a float operator, not " +
                      describeOperator(*op));
      else if (family == Family::Array && op->cls->family != Family::Array)
        st_.error(v.line, "settings",
                  "the sample source receives the music's samples, so it needs an array operator, not " +
                      describeOperator(*op));
    }
    show_.settings.push_back(std::move(e));
  }

  void misc(const SourceValue& root) {
    if (const SourceValue* p = root.find("progressTotal")) {
      if (!toInt(*p, show_.progressTotal))
        st_.error(p->line, "progressTotal", "must be a 32-bit integer");
      else
        show_.progressTotalGiven = true;
    }
    if (const SourceValue* t = root.find("trailingBytes")) {
      // Each pair must be two hex digits. isxdigit is checked as well because %2x alone also
      // accepts a leading space or sign. For example, "0aFF" gives bytes 0x0a and 0xff.
      bool ok = t->isString() && t->text.size() % 2 == 0;
      for (size_t i = 0; ok && i < t->text.size(); i += 2) {
        unsigned v = 0;
        ok = std::sscanf(t->text.substr(i, 2).c_str(), "%2x", &v) == 1 && std::isxdigit(t->text[i]) &&
             std::isxdigit(t->text[i + 1]);
        show_.trailing.push_back(uint8_t(v));
      }
      if (!ok) st_.error(t->line, "trailingBytes", "must be a string of hex digit pairs");
    }
    if (show_.hasLoading) {
      if (show_.loading.roots.empty())
        st_.error(root.find("loadingScreen")->line, "loadingScreen", "the loading screen needs at least one operator");
      else if (show_.loading.roots[0]->cls && show_.loading.roots[0]->cls->family != Family::Render)
        st_.error(show_.loading.roots[0]->line, describeOperator(*show_.loading.roots[0]),
                  "the loading screen is drawn, so its first operator must be a render operator");
    }
  }

 private:
  CompileState& st_;
  ShowModel& show_;
  std::vector<OpNode*> ops_[2];
  std::map<std::string, Entry> ids_;
  std::vector<std::pair<const Value*, const OpNode*>> valueLinks_[2];
  std::vector<std::pair<OpNode*, OpNode*>> crossEdges_[2];
  std::vector<Link> crossLinks_[2];    // beside crossEdges_: the link of each edge
  std::vector<size_t> crossIndex_[2];  // and its index in the source's links
};

}  // namespace

// The shape passes run twice, first without reads and then with them. The second pass runs only if
// the first added no error, so one problem is not reported twice.
void checkShow(CompileState& st, ShowModel& show, const SourceValue& root) {
  Checker c(st, show);
  c.number(show.main, 0);
  c.number(show.loading, 1);
  c.paramLinks();
  c.crossLinks(show.main, 0);
  c.crossLinks(show.loading, 1);
  for (bool reads : {false, true}) {
    const size_t before = st.errors.size();
    c.shape(show.main, 0, reads);
    c.shape(show.loading, 1, reads);
    if (st.errors.size() != before) break;  // one report per problem
  }
  c.timeline(root.find("timeline"));
  c.settings(root.find("settings"));
  c.misc(root);
}

// Maps each id to its operator's number, one map per graph. Numbers already exist, so the visiting
// order matters only when an id repeats: the operator visited last wins.
IdTable collectIds(const ShowModel& show) {
  IdTable t;
  std::vector<std::pair<const OpNode*, std::map<std::string, int32_t>*>> stack;
  for (auto& r : show.main.roots) stack.push_back({r.get(), &t.main});
  for (auto& r : show.loading.roots) stack.push_back({r.get(), &t.loading});
  while (!stack.empty()) {
    auto [op, map] = stack.back();
    stack.pop_back();
    if (!op->id.empty()) (*map)[op->id] = op->number;
    for (auto& in : op->inputs) stack.push_back({in.get(), map});
  }
  return t;
}

}  // namespace pelmar::show
