// The legends of a graph: discrete legends (a swatch, marker or line of the
// colour the map draws, and its label, for each entry) and colour bars,
// placed outside the map by their location, halign= and valign=, or over
// it when they stand inside.
#pragma once

#include <vector>

#include "picture/graph_description.h"
#include "picture/map_layout.h"
#include "picture/scene.h"

namespace mh {

class LegendLayout {
public:
    // Measures every legend and takes the room of those that stand
    // outside the map from `frame`.
    LegendLayout(const GraphDescription& graph, const MapLayout& map, TextMeasure& measure, Box& frame);
    // Draws them; those inside the map stand in `map_area`.
    void draw(const Box& map_area, Scene& scene) const;

    struct Placed;
    ~LegendLayout();

private:
    TextMeasure& measure_;
    std::vector<Placed> placed_;
};

}  // namespace mh
