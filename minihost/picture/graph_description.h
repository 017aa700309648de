// What a compiled template says the picture holds: the frame, the base map,
// the plots with their columns, colours and sizes, the legends, titles and
// footnotes, read from its statements and resolved through minihost's
// style. Nothing here knows the data or how the picture is drawn.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picture/style.h"

namespace mh {

// A column as the template names it (a name literal's name without its
// quotes); empty when the plot names none.
struct ColumnName {
    std::string name;
    bool given() const { return !name.empty(); }
};

// An attribute variable of the template: the column its var= binds and the
// attribute map it reads.
struct AttributeVariable {
    ColumnName column;
    std::string map;   // upper case
};

// A bound that the response's values give: their minimum, maximum, the
// maximum's negative, the largest absolute value or its negative.
enum class DataBound : uint8_t { None, Min, Max, NegMax, MaxAbs, NegMaxAbs };

struct RangeClass {
    // A class of the values between two bounds, or of the values no other
    // class holds, those below or above every class, or the missing ones.
    enum class Kind : uint8_t { Bounded, Other, Under, Over, Missing } kind = Kind::Bounded;
    double low = 0, high = 0;
    DataBound low_bound = DataBound::None, high_bound = DataBound::None;
    bool low_included = true;                // "<-" leaves it out
    bool high_included = true;               // "-<" leaves it out
    // The class's colour fills; its alternate colour, where given, draws
    // markers, lines and outlines. A model runs across the class's range.
    std::optional<Color> color, alt_color;
    std::vector<Color> model, alt_model;
    std::string label;
    // The class with its data bounds made numbers, for values from `lo` to
    // `hi`.
    RangeClass over(double lo, double hi) const;
    // Whether a bounded class whose bounds are numbers holds v.
    bool holds(double v) const;
    bool has_alt() const { return alt_color || !alt_model.empty(); }
};

// A value of a discrete attribute map, with what each of its attribute
// groups gives: fills, lines (and outlines), markers and texts.
struct DiscreteEntry {
    std::string value;
    bool other = false;     // the entry of every value the map does not list
    bool missing = false;   // the entry of the missing value
    std::optional<Color> fill, line, marker, text;
    std::optional<Symbol> symbol;
    bool symbol_filled = false;
    double marker_size = 0, line_width = 0;   // 0: not given
    std::optional<std::vector<double>> dash;
};

enum class PlotKind { Region, Scatter, Bubble, Series, Text };

struct TipDescription {
    ColumnName column;
    std::string label;    // "" : the variable's label or name
    std::string format;   // "" : the variable's format
};

struct PlotDescription {
    PlotKind kind = PlotKind::Scatter;
    std::string keyword;                 // as written
    std::string name, legend_label;
    std::string data_id;                 // upper case: PLOTDATA, RESPONSEDATA, __MAP__
    ColumnName x, y, size, text, id, mapid, group, color_group, color_response, data_label, url, rotate,
        size_response;
    std::vector<TipDescription> tips;
    bool no_tip = false;
    double rotate_angle = 0;
    Symbol symbol = Symbol::Circle;
    bool filled = false;
    double marker_size = 0;
    std::optional<Color> color, marker_color, fill_color, line_color, outline_color, empty_outline_color,
        text_color, label_color;
    double line_width = 0, outline_width = 0;
    std::vector<double> dash;
    double transparency = 0;             // 0 opaque, 1 invisible
    bool display_fill = true, display_outline = true;
    double radius_min = 0, radius_max = 0;
    std::string position, label_position;   // upper case
    FontSpec font, label_font;
    double backlight = 0;
    bool break_lines = false;
    std::vector<Color> color_model;         // the continuous response's ramp
    std::string split_chars;
    bool split_drop = true;
    std::string split_justify;               // upper case
    double size_min = 0, size_max = 0;       // SizeResponse= text sizes
};

struct LegendDescription {
    bool continuous = false;
    std::vector<std::string> plots;          // the names it lists
    std::string title;
    int across = 0;
    bool inside = false;
    bool global = false;                     // stands in layout GlobalLegend
    std::string halign, valign, orient;      // lower case
    TextElement title_text, value_text;
};

struct TitleSegment {
    std::string text;
    TextElement element;
};

struct TitleLine {
    bool footnote = false;
    std::vector<TitleSegment> segments;
    std::string halign = "center";
    std::optional<Color> background;
    double border = 0;                       // pixels; 0 for none
};

struct GraphDescription {
    int width = 640, height = 480;
    Color background;
    double pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    std::string base_map;                    // "", "OPENSTREETMAP" or "ESRI"
    std::string base_map_url;
    std::vector<TitleLine> titles, footnotes;
    std::vector<PlotDescription> plots;
    std::vector<LegendDescription> legends;
    std::map<std::string, AttributeVariable> attribute_variables;   // by upper-case name
    std::map<std::string, std::vector<RangeClass>> range_maps;      // by upper-case name
    std::map<std::string, std::vector<DiscreteEntry>> discrete_maps;
    // The group colours, contrast colours (markers, lines, texts), symbols
    // and line patterns, in order: the style's, or begingraph's.
    std::vector<Color> group_fills, group_contrasts;
    std::vector<Symbol> group_symbols;
    std::vector<std::vector<double>> group_patterns;
    // What the template holds that the picture does not show, one text per
    // kind ("the ScatterPlot option subpixel="), in template order.
    std::vector<std::string> not_shown;
    // Colour texts that could not be read, drawn grey.
    std::vector<std::string> unread_colors;
};

// Reads the statements (each with its ";") of a compiled template. The
// frame is `size`; `dynamics` are the request's dynamic variables, whose
// names a template may use for a column or a text.
GraphDescription describe_graph(const std::vector<std::string>& statements, std::pair<int, int> size,
                                const std::vector<std::pair<std::string, std::string>>& dynamics);

// A text of the template with its escapes, (*ESC*){unicode 'HHHH'x}, turned
// back into the characters they stand for.
std::string unescape_template_text(const std::string& text);

}  // namespace mh
