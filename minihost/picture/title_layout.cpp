#include "picture/title_layout.h"

#include <algorithm>

namespace mh {

namespace {

constexpr double kLineGap = 4;

// One line: its texts side by side, placed by its halign=, over its
// background and inside its border; returns the height it takes.
double lay_out_line(const TitleLine& line, TextMeasure& measure, const Box& frame, double top, Scene& scene) {
    double width = 0, height = 0;
    std::vector<TextExtent> extents;
    for (const TitleSegment& s : line.segments) {
        extents.push_back(measure.measure(s.text, s.element.font));
        width += extents.back().width;
        height = std::max(height, extents.back().height);
    }
    if (line.segments.empty()) return 0;
    const double pad = line.border > 0 || line.background ? 3 : 0;
    const double margin = 6;
    double x = line.halign == "left"    ? frame.x + margin + pad
               : line.halign == "right" ? frame.x + frame.w - margin - pad - width
                                        : frame.x + (frame.w - width) / 2;
    const double y = top + kLineGap / 2 + pad;
    if (line.background || line.border > 0) {
        Paint back{line.background.value_or(Color{}), 1};
        Paint border{minihost_style().text, 1};
        scene.rectangle(x - pad, y - pad, width + 2 * pad, height + 2 * pad, line.background ? &back : nullptr,
                        line.border > 0 ? &border : nullptr, line.border);
    }
    for (size_t i = 0; i < line.segments.size(); ++i) {
        TextShape t;
        t.text = line.segments[i].text;
        t.font = line.segments[i].element.font;
        t.color = {line.segments[i].element.color, 1};
        t.x = x;
        t.y = y + (height - extents[i].height) / 2;
        scene.add(std::move(t));
        x += extents[i].width;
    }
    return height + kLineGap + 2 * pad;
}

}  // namespace

void lay_out_titles(const GraphDescription& graph, TextMeasure& measure, Box& frame, Scene& scene) {
    double top = frame.y;
    for (const TitleLine& line : graph.titles) top += lay_out_line(line, measure, frame, top, scene);
    // The footnotes stand in order, the last at the bottom.
    std::vector<double> heights;
    double total = 0;
    for (const TitleLine& line : graph.footnotes) {
        double h = 0;
        for (const TitleSegment& s : line.segments) h = std::max(h, measure.measure(s.text, s.element.font).height);
        if (!line.segments.empty()) h += kLineGap + (line.border > 0 || line.background ? 6 : 0);
        heights.push_back(h);
        total += h;
    }
    double y = frame.y + frame.h - total;
    for (const TitleLine& line : graph.footnotes) y += lay_out_line(line, measure, frame, y, scene);
    frame.h = std::max(0.0, frame.h - total - (top - frame.y));
    frame.y = top;
}

}  // namespace mh
