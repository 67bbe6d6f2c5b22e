// The author's GL error check (--dev): after each clip's draw, the GL errors
// it raised are read, and the first time a clip's root raises one its number
// and class are named on stderr, so the author finds the operator that holds
// a value GL refuses.
#pragma once
#include <set>
#include <string>

namespace pelmar {

struct Graph;
struct TimelineClip;
class Operator;

class ClipErrorCheck {
 public:
  // Reads and drops the errors left before the first clip (they are not a
  // clip's).
  void beginFrame();
  // Reads the errors the clip's draw raised; names the clip's root, with the
  // first error, the first time it raises one. Returns the message written
  // (empty when there was none, or the root was named before).
  std::string afterClip(const TimelineClip& clip, const Graph* graph, float t);
  // A new graph: its roots are named afresh.
  void reset() { named_.clear(); }

 private:
  std::set<const Operator*> named_;
};

// "GL_INVALID_ENUM" and the like; the number in hexadecimal for others.
std::string glErrorName(unsigned error);

}  // namespace pelmar
