// Titles above the map and footnotes below it.
#pragma once

#include "picture/graph_description.h"
#include "picture/map_layout.h"
#include "picture/scene.h"

namespace mh {

// Lays the title lines down from the top of `frame` and the footnotes up
// from its bottom, in their order, and leaves in `frame` what is between.
void lay_out_titles(const GraphDescription& graph, TextMeasure& measure, Box& frame, Scene& scene);

}  // namespace mh
