// The show as a data structure: what data.bin holds, one field per item of
// the decompressed stream, with room for the source's ids and lines.
//
//   Key, Curve        - an animation record (one per animated component)
//   Value             - a tagged parameter value: constant, curves or link
//   MeshRecord        - the external mesh record (shared with the player)
//   OpNode            - one operator: class, own record, parameters, inputs
//   GraphModel        - an operator tree with its link table
//   Track, Clip       - the timeline
//   ShowModel         - the whole stream
//
// Both directions go through this model: the compiler fills it from a source
// and encodes it; the decompiler decodes a stream into it and writes a source.
// Operator numbers (pre-order positions) are set by the compiler's checks or
// by the decoder; ids come from the source or are made up by the decompiler.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/catalogue.h"
#include "graph/loader.h"
#include "mesh/mesh_file_record.h"

namespace pelmar::show {

// The limits of the player's loader (graph/loader.h) apply to every show the
// tool writes or reads: kLoadingScreenMagic, kMaxOperators (9,999 per graph),
// kMaxTreeDepth (levels of nesting), kDecompressedCapacity.
inline constexpr int32_t kLoadingMagic = kLoadingScreenMagic;

enum class Tag : uint8_t { Constant = 0, Animation = 1, Link = 2 };

struct Key {
  float time = 0, value = 0, tension = 0, continuity = 0, bias = 0;
  uint8_t flag = 0;
  uint8_t interpolation = 0;  // 0 linear, 1 smooth, 2 step, 3 smooth with a flat tangent
};

struct Curve {
  int32_t before = 0, after = 0;  // 0 constant, 1 cycle, 2 cycle with offset, 3 oscillate
  std::vector<Key> keys;
};

// A parameter value (or the tagged value of FloatOperator / StringOperator).
// The tag byte is kept as read: a tag other than 0, 1 or 2 (or 1 on a text
// value) is followed by nothing and leaves the default in place.
struct Value {
  uint8_t tag = 0;
  int32_t ints[4] = {0, 0, 0, 0};  // Int, Vector2Int, Vector3Int, Color (bytes R, G, B, A)
  float floats[4] = {0, 0, 0, 0};  // Float, Vector2Float, Vector3Float, Vector4Float
  std::string text;                // String
  std::vector<Curve> curves;       // tag 1: one per component
  int32_t linkNumber = 0;          // tag 2: operator number in the file
  std::string linkId;              // tag 2: the id it names in the source
  int line = 0;
};

// The external mesh record, as the player reads it (mesh/mesh_file_record.h).
using MeshRef = records::MeshRef;
using MeshRecord = records::MeshRecord;

struct OpNode {
  const ClassInfo* cls = nullptr;
  std::string id;
  // Own record (which one: cls->record).
  int32_t size[2] = {512, 512};  // Size: width, height
  std::vector<uint8_t> png;      // Png: the whole file
  MeshRecord mesh;               // Mesh
  Value value;                   // TaggedFloat, String
  std::vector<Value> params;     // one per catalogue parameter, in load order
  std::vector<std::unique_ptr<OpNode>> inputs;
  // A child count the file gave as negative (an empty list all the same);
  // 0 when the count is simply inputs.size().
  int32_t negativeChildCount = 0;

  int32_t number = 0;  // pre-order position in its graph, from 1
  std::string path;    // "graph[2].inputs[0]"
  int line = 0;
  std::string pngPath, meshPath;  // where the source named the asset
  // Png: the source said "keepBytes": a PNG the player cannot show is
  // embedded as it is instead of converted (dump writes it for such images).
  bool pngKeepBytes = false;
};

struct Link {
  int32_t target = 0, source = 0, position = 0;
  std::string targetId, sourceId;
  int line = 0;
};

struct GraphModel {
  std::vector<std::unique_ptr<OpNode>> roots;
  int32_t negativeRootCount = 0;
  std::vector<Link> links;
  int32_t negativeLinkCount = 0;
};

struct Clip {
  int32_t number = 0;
  std::string id;
  float start = 0, end = 0, offset = 0, scale = 1;
  int line = 0;
};

struct Track {
  std::vector<Clip> clips;
  int32_t negativeCount = -1;  // count written for a track without clips
};

// The six operators of the settings binding, in file order.
inline constexpr const char* kSettingNames[6] = {"samples", "aspectRatio",    "msLinear",
                                                 "quality", "vertexTextures", "sampleSource"};

struct SettingEntry {
  int32_t number = 0;
  std::string id;
  int line = 0;
};

struct ShowModel {
  bool hasLoading = false;
  GraphModel loading;
  int32_t progressTotal = 0;
  bool progressTotalGiven = false;  // the source fixed it instead of letting it be computed
  GraphModel main;
  std::vector<Track> timeline;
  std::vector<SettingEntry> settings;  // written count = size()
  int32_t negativeSettingsCount = 0;
  std::vector<uint8_t> trailing;  // bytes after the settings binding
};

}  // namespace pelmar::show
