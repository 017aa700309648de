// What the renderer drew for each graph, kept for the run's results page:
// the picture's file and the drawn things that a tip or a link belongs to.
#pragma once

#include <string>
#include <vector>

namespace mh {

class Host;

// One drawn marker, bubble, text or region, in the picture's pixels.
struct PlacedItem {
    enum class Shape { Circle, Rect, Polygon };
    Shape shape = Shape::Rect;
    // Circle: cx, cy, r; Rect: left, top, right, bottom; Polygon: x1, y1, x2, y2, ...
    std::vector<double> coords;
    std::string plot;        // the plot's name as the template gives it (NAME=)
    std::string tip;         // one "label: value" line per tip variable, joined by "\n"; "" without TIP=
    std::string url;         // the URL= column's value of the row, as the data holds it; "" without URL=
    std::string data_set;    // the data set the row comes from, as the graph request names it
    long long row = 0;       // the row's number in that data set, from 1
};

// One graph as it was drawn.
struct DrawnGraph {
    int number = 0;              // K of tervo-K
    std::string picture;         // "tervo-K.png" in the output folder; "" when no picture was written
    int width = 0, height = 0;   // the picture's size in pixels
    std::vector<PlacedItem> items;
};

// The graphs of the run, in the order they were rendered.
class DrawnGraphs {
public:
    explicit DrawnGraphs(Host&) {}
    std::vector<DrawnGraph> graphs;
};

}  // namespace mh
