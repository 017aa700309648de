// The map of a graph: the plots bound to their data, coloured, projected
// into Web Mercator and fitted to the map area, then placed in the scene;
// and what the legends must show of each plot.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/bound_data.h"
#include "picture/graph_description.h"
#include "picture/placed_items.h"
#include "picture/scene.h"

namespace mh {

class Host;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// One entry of a discrete legend, in the colour the map draws it.
struct LegendKey {
    enum class Kind { Swatch, Marker, Line, Circle } kind = Kind::Swatch;
    std::string label;
    Color color;
    std::optional<Color> edge;   // a swatch's or circle's outline, where the map draws one
    double alpha = 1, edge_alpha = 1;   // of the colour and of the edge, as the map draws them
    Symbol symbol = Symbol::Circle;
    bool filled = true;
    std::vector<double> dash;
};

// What a legend shows of one plot: its entries, and for a colour response
// the range and ramp (or the classes) of its colour bar.
struct PlotKeys {
    std::vector<LegendKey> entries;
    bool has_scale = false;
    double low = 0, high = 0;
    std::vector<Color> ramp;
    std::vector<RangeClass> classes;   // a classed response: one block each
    std::string title;                 // the response's label
};

// The data sources of a request by data ID (PLOTDATA, RESPONSEDATA), and
// its map data.
struct PictureData {
    const void* map_data = nullptr;
    std::vector<std::pair<std::string, const void*>> sources;
};

class MapLayout {
public:
    MapLayout(Host& host, const GraphDescription& graph, const PictureData& data);
    ~MapLayout();
    // The keys of the plot named `name` (NAME=); null when none has it.
    const PlotKeys* keys(const std::string& name) const;
    // Draws the base map, the regions and the plots into `area`, and
    // records each drawn thing that has a tip or a link.
    void place(const Box& area, TextMeasure& measure, Scene& scene, std::vector<PlacedItem>& items);
    // Columns the template names that the data bound to them lacks.
    const std::vector<std::string>& missing_columns() const { return missing_; }

    struct Prepared;

private:
    Host& host_;
    const GraphDescription& graph_;
    std::vector<std::unique_ptr<BoundTable>> tables_;
    BoundTable* map_ = nullptr;
    std::vector<std::unique_ptr<Prepared>> plots_;
    std::vector<std::string> missing_;
};

}  // namespace mh
