// The show the editor plays: loaded from the document's stream, changed in
// place by parameter, curve and clip edits, and reloaded from the edited
// document after a structural edit, as --watch reloads a changed source.
//
//   LiveShow (load, apply, drawAt)
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/display_settings.h"
#include "graph/loader.h"
#include "show/editor_model.h"

namespace pelmar {

class LiveShow {
 public:
  // `settings` (which must outlive the show) bind the display settings as the
  // player does; null binds none.
  explicit LiveShow(const DisplaySettings* settings = nullptr);
  ~LiveShow();

  // Loads a decompressed show stream (the show before goes first). False with
  // `error` set; the graph is then empty.
  bool load(const std::vector<uint8_t>& stream, std::string& error);

  // Carries an edit's effect to the loaded show: live values and clip spans
  // are set on the operators (the graph's invalidation recomputes what
  // depends on them); a rebuild loads `doc`'s stream again. True when the
  // show follows the document; `rebuilt` says whether it was reloaded.
  bool apply(const show::EditEffect& effect, const show::EditorDocument& doc, std::string& error,
             bool* rebuilt = nullptr);

  // Draws the frame at show time t into the bound framebuffer, as --shot
  // draws one (cleared to black first), at the context's screen size.
  void drawAt(double t, int width, int height);

  // Float operator `number` at `count` evenly spaced show times from `from`
  // to `to` (at least 2), mapped through `clip` when given as the frame maps
  // them for its root. Before each, `feed(time)` hands the music at that time
  // to the sample source, so whatever follows the music (a spectrum, a level)
  // moves over the plot as it does in the show. Afterwards the show's time is
  // set back to `now`. Empty when there is no such float operator.
  std::vector<float> sampleFloat(int32_t number, const TimelineClip* clip, float from, float to, int count,
                                 const std::function<void(double)>& feed, double now);

  // The settings the next load binds.
  void setSettings(const DisplaySettings* settings) { settings_ = settings; }
  Graph* graph() { return graph_.get(); }
  Operator* operatorNumbered(int32_t number) const;
  // The show's clips (every track), as the frame draws them.
  const std::vector<TimelineClip*>& clips() const { return clips_; }

 private:
  bool applyValue(const show::LiveValue& v);

  const DisplaySettings* settings_;
  std::unique_ptr<Graph> graph_;
  std::vector<TimelineClip*> clips_;
};

}  // namespace pelmar
