#include "picture/title_layout.h"

#include <algorithm>

namespace mh {

namespace {

constexpr double kLineGap = 4, kMargin = 6;

// A line's texts as they stand side by side: as wide as they are while the
// line fits the frame, else each wrapped in its share of the frame's width
// (in proportion to its own), so that no text runs off the picture.
struct MeasuredLine {
    std::vector<TextExtent> extents;
    std::vector<TextRoom> rooms;
    double width = 0, height = 0, pad = 0;
    // The height the line takes, gaps included.
    double taken() const { return extents.empty() ? 0 : height + kLineGap + 2 * pad; }
};

MeasuredLine measure_line(const TitleLine& line, TextMeasure& measure, const Box& frame) {
    MeasuredLine m;
    if (line.segments.empty()) return m;
    m.pad = line.border > 0 || line.background ? 3 : 0;
    const double room = std::max(1.0, frame.w - 2 * (kMargin + m.pad));
    double natural = 0;
    for (const TitleSegment& s : line.segments) {
        m.extents.push_back(measure.measure(s.text, s.element.font));
        natural += m.extents.back().width;
    }
    m.rooms.resize(line.segments.size());
    if (natural > room)
        for (size_t i = 0; i < line.segments.size(); ++i) {
            m.rooms[i].width = std::max(1.0, room * m.extents[i].width / natural);
            m.extents[i] = measure.measure(line.segments[i].text, line.segments[i].element.font, m.rooms[i]);
        }
    for (const TextExtent& e : m.extents) {
        m.width += e.width;
        m.height = std::max(m.height, e.height);
    }
    return m;
}

// One line: its texts side by side, placed by its halign=, over its
// background and inside its border; returns the height it takes.
double lay_out_line(const TitleLine& line, TextMeasure& measure, const Box& frame, double top, Scene& scene) {
    const MeasuredLine m = measure_line(line, measure, frame);
    if (m.extents.empty()) return 0;
    const double pad = m.pad;
    double x = line.halign == "left"    ? frame.x + kMargin + pad
               : line.halign == "right" ? frame.x + frame.w - kMargin - pad - m.width
                                        : frame.x + (frame.w - m.width) / 2;
    const double y = top + kLineGap / 2 + pad;
    if (line.background || line.border > 0) {
        Paint back{line.background.value_or(Color{}), 1};
        Paint border{minihost_style().text, 1};
        scene.rectangle(x - pad, y - pad, m.width + 2 * pad, m.height + 2 * pad, line.background ? &back : nullptr,
                        line.border > 0 ? &border : nullptr, line.border);
    }
    const Anchor justify = line.halign == "left" ? Anchor::Start : line.halign == "right" ? Anchor::End : Anchor::Middle;
    for (size_t i = 0; i < line.segments.size(); ++i) {
        TextShape t;
        t.text = line.segments[i].text;
        t.font = line.segments[i].element.font;
        t.color = {line.segments[i].element.color, 1};
        t.room = m.rooms[i];
        t.justify = justify;
        t.x = x;
        t.y = y + (m.height - m.extents[i].height) / 2;
        scene.add(std::move(t));
        x += m.extents[i].width;
    }
    return m.taken();
}

}  // namespace

void lay_out_titles(const GraphDescription& graph, TextMeasure& measure, Box& frame, Scene& scene) {
    double top = frame.y;
    for (const TitleLine& line : graph.titles) top += lay_out_line(line, measure, frame, top, scene);
    // The footnotes stand in order, the last at the bottom.
    double total = 0;
    for (const TitleLine& line : graph.footnotes) total += measure_line(line, measure, frame).taken();
    double y = frame.y + frame.h - total;
    for (const TitleLine& line : graph.footnotes) y += lay_out_line(line, measure, frame, y, scene);
    frame.h = std::max(0.0, frame.h - total - (top - frame.y));
    frame.y = top;
}

}  // namespace mh
