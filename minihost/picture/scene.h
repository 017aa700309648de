// What the picture is made of, in its pixels, in drawing order: filled
// and stroked paths, markers and texts. The layouts make it; the drawing
// file turns it into a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/style.h"

namespace mh {

struct Paint {
    Color color;
    double alpha = 1;   // 0 invisible, 1 opaque
};

// Rings or lines: `points` holds x, y pairs; `starts` the point index at
// which each ring or line begins.
struct PathShape {
    std::vector<double> points;
    std::vector<uint32_t> starts;
    bool closed = true;
    bool fill = false, stroke = false;
    Paint fill_paint, stroke_paint;
    double width = 1;
    std::vector<double> dash;   // in line widths
};

struct Marker {
    float x, y, size;           // centre; size across
    Symbol symbol;
    bool filled;
    bool outline;
    Paint fill, stroke;
    float width = 1;
};

enum class Anchor : uint8_t { Start, Middle, End };

// The room a text has across: 0 for as wide as it is. A longer text wraps
// onto more lines (breaking a word only where it must), or is cut short
// with an ellipsis.
struct TextRoom {
    enum class Overflow : uint8_t { Wrap, Cut };
    double width = 0;
    Overflow overflow = Overflow::Wrap;
};

// A text laid out by the drawing file, anchored at (x, y).
struct TextShape {
    std::string text;           // plain text, lines broken by "\n"
    double x = 0, y = 0;
    Anchor h = Anchor::Start, v = Anchor::Start;
    Anchor justify = Anchor::Start;   // of the lines among themselves
    TextRoom room;
    FontSpec font;
    Paint color;
    double angle = 0;           // degrees, counter-clockwise
    double backlight = 0;       // opacity of a halo of `halo` around the glyphs
    Color halo;
};

struct Scene {
    int width = 0, height = 0;
    Color background;
    enum class Kind : uint8_t { Path, Marker, Text, Clip, Unclip };
    struct Entry {
        Kind kind;
        uint32_t index;
    };
    std::vector<Entry> order;
    std::vector<PathShape> paths;
    std::vector<Marker> markers;
    std::vector<TextShape> texts;
    std::vector<double> clips;   // x, y, w, h of each Clip entry

    // What is added between clip() and unclip() is drawn only inside the box.
    void clip(double x, double y, double w, double h) {
        order.push_back({Kind::Clip, static_cast<uint32_t>(clips.size() / 4)});
        clips.insert(clips.end(), {x, y, w, h});
    }
    void unclip() { order.push_back({Kind::Unclip, 0}); }

    void add(PathShape p) {
        order.push_back({Kind::Path, static_cast<uint32_t>(paths.size())});
        paths.push_back(std::move(p));
    }
    void add(const Marker& m) {
        order.push_back({Kind::Marker, static_cast<uint32_t>(markers.size())});
        markers.push_back(m);
    }
    void add(TextShape t) {
        order.push_back({Kind::Text, static_cast<uint32_t>(texts.size())});
        texts.push_back(std::move(t));
    }
    // A rectangle as a path.
    void rectangle(double x, double y, double w, double h, const Paint* fill, const Paint* stroke,
                   double width = 1);
};

// The size a text takes in the picture: the drawing file measures it.
struct TextExtent {
    double width = 0, height = 0;
};
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // As the text is drawn in `room`: a wrapped text is as high as its lines.
    virtual TextExtent measure(const std::string& text, const FontSpec& font, const TextRoom& room) = 0;
    TextExtent measure(const std::string& text, const FontSpec& font) { return measure(text, font, TextRoom{}); }
};

}  // namespace mh
