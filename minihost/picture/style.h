// minihost's style: the one table of colours, symbols, line patterns,
// fonts and sizes that a template names by style reference
// (TwoColorRamp:startcolor, GraphData3:color, GraphLabelText:fontsize), and
// the colour and size texts of a template read into pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mh {

struct Color {
    double r = 0, g = 0, b = 0;   // 0 to 1
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
};

Color rgb_color(uint32_t rrggbb);
// The colour `t` of the way from `a` to `b` (0 to 1).
Color mix_colors(const Color& a, const Color& b, double t);
// Along a ramp of colours at equal steps.
Color ramp_color(const std::vector<Color>& ramp, double t);

struct FontSpec {
    std::string family = "DejaVu Sans";
    double size = 13;   // pixels
    bool bold = false, italic = false;
};

// A text element of the style: its font and colour.
struct TextElement {
    FontSpec font;
    Color color;
};

// The style's symbols a marker can have.
enum class Symbol : uint8_t { Circle, Square, Triangle, Diamond, Plus, X, Star, TriangleDown, Asterisk };

struct StyleTable {
    Color background, map_fill, water, region_outline, empty_outline, plain_region, text, legend_border;
    std::vector<Color> two_color_ramp;     // start, end
    std::vector<Color> three_color_ramp;   // start, neutral, end
    std::vector<Color> group_colors;       // GraphData1 .. GraphData12
    std::vector<Symbol> group_symbols;
    double marker_size = 7;                // pixels
    double line_thickness = 1.5;
    double outline_thickness = 0.6;
    double bubble_radius_min = 4, bubble_radius_max = 18;
    TextElement title, footnote, label, value, data_text, legend_title;
};

const StyleTable& minihost_style();

// A colour of the template: CXrrggbb, #rrggbb, a style reference
// (GraphData2:color, TwoColorRamp:endcolor), or a web colour name (navy,
// lightgray or lightgrey), in any case. False when it cannot be read.
bool read_color(const std::string& text, Color& out);

// A symbol name of the template (circle, circlefilled, squarefilled, ...);
// `filled` says whether the name asks for a filled symbol.
bool read_symbol(const std::string& name, Symbol& out, bool& filled);

// The dash lengths (in line widths) of a line pattern number or name;
// empty for a solid line.
std::vector<double> line_pattern(const std::string& pattern);

// A size of the template in pixels: a number with px, pt (1/72 inch), in,
// cm, mm, or % of `whole`; a bare number counts in `bare_unit` ("px" or
// "pt"). A style reference such as GraphLabelText:fontsize gives the
// style's size. False when it cannot be read.
bool read_size(const std::string& text, double whole, const std::string& bare_unit, double& px);

// The style's text element a template names (GraphTitleText, GraphLabelText,
// GraphValueText, GraphDataText, GraphFootnoteText); null for another name.
const TextElement* style_text_element(const std::string& name);

}  // namespace mh
