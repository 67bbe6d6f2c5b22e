// Evaluation support shared by `pelmar-show eval` and the tests that load
// shows with the player's loader while some classes are still unbuilt.
#pragma once
#include <ostream>
#include <set>
#include <string>

#include "show/show_model.h"

namespace pelmar::show {

// Drops the loading screen, which no result of the main graph reads.
void dropLoadingScreen(ShowModel& show);

// What eval draws a render or scene operator with (eval_gl.cpp).
struct GraphicsEval {
  std::string name;  // "operator 3 (Layer2D)", for messages
  float time = 0;
  int width = 640, height = 360;
  std::string out;  // the PNG written
};

// Draws `node` of `show` headlessly at g.time into a g.width x g.height
// picture and writes it to g.out; returns the exit code. A scene operator is
// shown through a default Camera and a SceneToRender added to `show`.
int evalGraphics(ShowModel& show, const OpNode& node, const GraphicsEval& g, std::ostream& err);

}  // namespace pelmar::show
