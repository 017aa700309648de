// The picture of a graph: OUT/tervo-K.png, drawn from the compiled template
// and the data its request binds, and what it drew kept in DrawnGraphs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "picture/map_layout.h"

namespace mh {

class Host;

struct PictureRequest {
    int number = 0;                          // K
    std::vector<std::string> statements;     // of the compiled template, each with its ";"
    std::vector<std::pair<std::string, std::string>> dynamics;
    PictureData data;
    std::string format;                      // the request's output format
    std::vector<std::pair<int32_t, int32_t>> sizes;   // (width, height); the first is drawn
};

// The largest side a picture may have, in pixels.
constexpr int kMaxPictureSide = 20000;

// Draws graph K and writes it through minihost's file writer (unless
// --no-picture), logging a NOTE for what the picture does not show, a
// WARNING for a colour it cannot read, and an ERROR naming the graph when
// the picture cannot be made or written. False after such an ERROR.
bool draw_graph_picture(Host& host, const PictureRequest& request);

}  // namespace mh
