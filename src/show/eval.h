// Evaluation support shared by `pelmar-show eval` and the tests that load
// shows with the player's loader while some classes are still unbuilt.
#pragma once
#include <set>

#include "show/show_model.h"

namespace pelmar::show {

// Replaces every operator of a class this program does not build, except
// those in `keep`, by a stand-in of its family without parameters (an empty
// StringOperator for text, ArrayFFT for arrays, Add otherwise), and drops
// the loading screen. Numbering, the tree,
// cross links, the timeline and the settings binding stay as they are.
void standInForUnbuilt(ShowModel& show, const std::set<const OpNode*>& keep);

}  // namespace pelmar::show
