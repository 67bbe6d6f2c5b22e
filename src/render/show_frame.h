// One frame of the show and one progress frame of the loader, drawn the same
// way by the player's frame loop, --shot, capture, the dev loop, the editor's
// preview and pelmar-show eval.
//
//   setFrameLoopState  - the fixed GL state set once before the first frame
//   clearToBlack       - viewport and a black, cleared colour and depth buffer
//   drawClipRoot       - one clip's root drawn as a clip draws it
//   drawShowFrame      - the show at time t: every active clip, in order
//   drawProgressFrame  - the loading screen (or the built-in bar) at progress p
#pragma once
#include <functional>
#include <vector>

#include "graph/demo_context.h"
#include "graph/loader.h"

namespace pelmar {

class RenderOperator;

// GL state the frame loop sets once before the first frame (and again after
// a reload).
void setFrameLoopState();

// Starts a picture from black: the viewport covers width x height, the clear
// colour is black, colour and depth are cleared. Every mode but the player's
// own loop (which draws over its last frame) starts each frame so, so a frame
// where no clip draws is black and a frame does not depend on the ones before.
void clearToBlack(int width, int height);

// Draws `root` as the timeline draws a clip's root: lighting state saved
// around it, what its operators allocate without a pull of their own charged
// in its name, and a memory refusal that escapes it ending this draw only
// (the scopes put GL state back). The per-frame state (normalise, back-face
// culling) is set as drawShowFrame sets it.
void drawClipRoot(RenderOperator& root);

// Sets the show time and draws every active clip, then binds framebuffer 0.
// `clips` is a scratch list reused across frames. `afterClip`, when given,
// runs after each clip's draw (the author's GL error check).
void drawShowFrame(float t, std::vector<TimelineClip*>& clips,
                   const std::function<void(const TimelineClip&)>& afterClip = nullptr);

// Draws a loading frame: the loading-screen graph at progress p, or the
// built-in bar.
void drawProgressFrame(const Graph& graph, float p, int screenWidth, int screenHeight);

}  // namespace pelmar
