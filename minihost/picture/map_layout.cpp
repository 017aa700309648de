/*
 * Turns the graph's plots into scene shapes on a Web Mercator map and gives the legend layout
 * matching keys. The constructor opens the map data and each data source and resolves every plot's
 * columns, recording names that are absent. It then decides how each plot is coloured (one colour,
 * groups of a column's values, a continuous ramp or range classes) and builds the plot's legend
 * keys, which keys() hands out by plot name. place() fits the projection to the extent of the
 * places within the area, draws regions first and then the other plots, and records a clickable
 * item for each mark of a plot with tips or a URL. The layout owns the tables, and text value keys
 * refer to their bytes.
 */
#include "picture/map_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "core/text.h"

namespace mh {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Latitudes are clamped to the limit of Web Mercator; at ±90 degrees the tangent below would be
// infinite.
constexpr double kMaxLatitude = 85.05112878;

// Longitude in radians. The projection's scale turns both coordinates into pixels.
double mercator_x(double lon) { return lon * kPi / 180; }
double mercator_y(double lat) {
    lat = std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    // Latitude 0 maps to 0, and the projected value grows ever faster toward the poles.
    return std::log(std::tan(kPi / 4 + lat * kPi / 360));
}

// A value as a join or group key: a number by its bits, a text as the
// table holds it (the key refers to the table's bytes, which stay while the
// picture is drawn). Building one copies nothing.
struct ValueKey {
    std::string_view text;
    uint64_t bits = 0;
    bool numeric = false;
    // A number and a text never compare equal. Two numbers compare by their bit patterns.
    bool operator==(const ValueKey& o) const { return numeric == o.numeric && bits == o.bits && text == o.text; }
};
struct ValueKeyHash {
    size_t operator()(const ValueKey& k) const {
        return k.numeric ? std::hash<uint64_t>()(k.bits * 0x9E3779B97F4A7C15ull) : std::hash<std::string_view>()(k.text);
    }
};
template <class T>
using KeyMap = std::unordered_map<ValueKey, T, ValueKeyHash>;

// Numbers are keyed by their bits after -0 is turned into 0, so equal values from numeric columns
// meet in a hash map.
ValueKey value_key(const BoundTable& t, const unsigned char* row, int c) {
    ValueKey key;
    if (t.numeric(c)) {
        double v = t.number_in(row, c);
        if (v == 0) v = 0;   // -0 joins 0
        key.numeric = true;
        std::memcpy(&key.bits, &v, sizeof v);
        return key;
    }
    key.text = t.text_in(row, c);
    return key;
}
ValueKey value_key(const BoundTable& t, int64_t k, int c) { return value_key(t, t.row(k), c); }

Paint paint(const Color& c, double alpha = 1) { return {c, alpha}; }

// Each channel scaled to 60%. Used for the outlines of filled markers and for bubbles without an
// outline colour.
Color darker(const Color& c) { return {c.r * 0.6, c.g * 0.6, c.b * 0.6}; }

struct Extent {
    // Starts empty (x0 = +inf, x1 = -inf) and grows in projected units. Non-finite points are
    // ignored.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    void add(double lon, double lat) {
        if (!std::isfinite(lon) || !std::isfinite(lat)) return;
        double x = mercator_x(lon), y = mercator_y(lat);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    bool empty() const { return !(x0 <= x1); }
};

struct Projection {
    double scale = 1, ox = 0, oy = 0;
    double x(double lon) const { return ox + scale * mercator_x(lon); }
    double y(double lat) const { return oy - scale * mercator_y(lat); }
};

Projection fit(Extent e, const Box& area) {
    // With no places at all, the view covers longitudes -180 to 180 and latitudes -70 to 80.
    if (e.empty()) e.x0 = mercator_x(-180), e.x1 = mercator_x(180), e.y0 = mercator_y(-70), e.y1 = mercator_y(80);
    // A single place, or a line of them, still gets a neighbourhood.
    const double least = mercator_x(1);
    // least is one degree of longitude in projected units, so a single point is shown within at
    // least one degree each way.
    if (e.x1 - e.x0 < least) e.x0 -= least / 2, e.x1 += least / 2;
    if (e.y1 - e.y0 < least) e.y0 -= least / 2, e.y1 += least / 2;
    Projection p;
    // Room at the edges for the markers and labels of the outermost places.
    const double margin = 0.08;
    // Both scales leave 8% of the area on each side, and the smaller one is used so the map keeps
    // its proportions. Example: 10 degrees of longitude (0.1745 projected units) across 800 pixels
    // gives 800 × 0.84 / 0.1745 ≈ 3851 pixels per unit.
    double sx = area.w * (1 - 2 * margin) / (e.x1 - e.x0), sy = area.h * (1 - 2 * margin) / (e.y1 - e.y0);
    p.scale = std::max(0.0, std::min(sx, sy));
    // The offsets put the extent's centre at the area's centre. The y formula subtracts because
    // screen y grows downward.
    p.ox = area.x + area.w / 2 - p.scale * (e.x0 + e.x1) / 2;
    p.oy = area.y + area.h / 2 + p.scale * (e.y0 + e.y1) / 2;
    return p;
}

// A text beside the point (x, y) at a position such as TOP, BOTTOMLEFT or
// CENTER, `offset` away from it.
void place_beside(TextShape& text, const std::string& position, double x, double y, double offset) {
    // Positions are matched by substring, so TOPRIGHT sets both top and right. A text to the right
    // starts at its point, and a text above ends at it.
    const bool right = position.find("RIGHT") != std::string::npos, left = position.find("LEFT") != std::string::npos;
    const bool top = position.find("TOP") != std::string::npos, bottom = position.find("BOTTOM") != std::string::npos;
    text.x = x + (right ? offset : left ? -offset : 0);
    text.y = y + (top ? -offset : bottom ? offset : 0);
    text.h = right ? Anchor::Start : left ? Anchor::End : Anchor::Middle;
    text.v = top ? Anchor::End : bottom ? Anchor::Start : Anchor::Middle;
}

// The index of the first of the names that the table has as a column, or -1 when it has none of
// them.
int first_column(const BoundTable& t, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (int c = t.column(n); c >= 0) return c;
    return -1;
}

}  // namespace

// Everything place() needs of one plot, resolved once by the constructor: its table and column
// indexes (-1 when absent), how rows are coloured and the data that colouring reads, the group
// state, the tips and the legend keys.
struct MapLayout::Prepared {
    const PlotDescription* plot = nullptr;
    BoundTable* table = nullptr;
    int x = -1, y = -1, size = -1, text = -1, label = -1, url = -1, rotate = -1, size_response = -1, id = -1;
    enum class Coloring { Fixed, Group, Continuous, Classes } coloring = Coloring::Fixed;
    int color_column = -1;
    Color fixed;
    std::vector<RangeClass> classes;   // with the data's bounds made numbers
    const std::vector<DiscreteEntry>* discrete = nullptr;
    std::unordered_map<std::string, size_t> discrete_index;   // value text -> entry
    KeyMap<size_t> group_of;                                   // value -> group
    // By group, in order of first appearance: its colour, its alternate
    // (outline) colour, and its entry of the attribute map.
    std::vector<Color> group_colors;
    std::vector<std::optional<Color>> group_alts;
    std::vector<const DiscreteEntry*> group_entries;
    std::vector<std::string> group_labels;
    std::vector<Color> ramp;
    double low = 0, high = 0, size_low = 0, size_high = 0;
    struct Tip {
        int column;
        std::string label, format;
    };
    std::vector<Tip> tips;
    bool placed_items = false;   // has TIP= or URL=
    PlotKeys keys;

    // Only group colouring has per-group attribute map entries; every other colouring gets
    // nullptr.
    const DiscreteEntry* entry_of(size_t group) const {
        return coloring == Coloring::Group ? group_entries[group] : nullptr;
    }
    // A plot of open markers without a symbol of its own cycles through the
    // group symbols; a group's attribute map entry may give it one.
    Symbol symbol_of(size_t group) const {
        if (const DiscreteEntry* e = entry_of(group); e && e->symbol) return *e->symbol;
        // Symbols cycle only for an unfilled Scatter plot left at the default Circle symbol, with
        // group colouring and a non-empty symbol list. For example, group 4 with 3 symbols takes
        // symbol 1.
        if (plot->kind != PlotKind::Scatter || plot->filled || plot->symbol != Symbol::Circle ||
            group_symbols->empty() || coloring != Coloring::Group)
            return plot->symbol;
        return (*group_symbols)[group % group_symbols->size()];
    }
    bool filled_of(size_t group) const {
        const DiscreteEntry* e = entry_of(group);
        // An entry that gives a symbol also decides whether that symbol is filled.
        return e && e->symbol ? e->symbol_filled : plot->filled;
    }
    double marker_size_of(size_t group) const {
        const DiscreteEntry* e = entry_of(group);
        return e && e->marker_size > 0 ? e->marker_size : plot->marker_size;
    }
    double line_width_of(size_t group) const {
        const DiscreteEntry* e = entry_of(group);
        if (e && e->line_width > 0) return e->line_width;
        // Without a width from its entry, a region uses the plot's outline width and any other
        // plot uses its line width.
        return plot->kind == PlotKind::Region ? plot->outline_width : plot->line_width;
    }
    // A line's pattern: the map entry's, the plot's, or the graph's
    // pattern for the group.
    std::vector<double> dash_of(size_t group) const {
        if (const DiscreteEntry* e = entry_of(group); e && e->dash) return *e->dash;
        if (plot->dash.empty() && coloring == Coloring::Group && !group_patterns->empty())
            return (*group_patterns)[group % group_patterns->size()];
        return plot->dash;
    }
    const std::vector<Symbol>* group_symbols = nullptr;
    const std::vector<std::vector<double>>* group_patterns = nullptr;

    // Plots other than regions and bubbles take the graph's contrast colours for groups; regions
    // and bubbles take its fill colours.
    bool contrast() const { return plot->kind != PlotKind::Region && plot->kind != PlotKind::Bubble; }
    // Markers and lines are drawn in a class's alternate colour; regions
    // and bubbles fill with its colour and outline with the alternate one.
    bool alt_marks() const { return plot->kind == PlotKind::Scatter || plot->kind == PlotKind::Series; }

    // How row k is drawn: its colour, the colour of its outline where its
    // class or group gives one, and its group.
    struct Look {
        Color color;
        std::optional<Color> outline;
        size_t group = 0;
    };
    // The colour a class gives value v: its model's across the class's
    // range, or its own.
    Color class_color(const RangeClass& r, const std::vector<Color>& model, const std::optional<Color>& own,
                      double v) const {
        if (model.empty()) return own.value_or(rgb_color(0x808080));
        // The model is read at v's fraction of the class's range: a class from 10 to 20 reads its
        // model at 0.5 for v = 15. A class whose bounds are equal reads the start of its model.
        return ramp_color(model, r.high > r.low ? (v - r.low) / (r.high - r.low) : 0);
    }
    void class_look(const RangeClass& r, double v, Look& out) const {
        out.color = class_color(r, r.model, r.color, v);
        if (!r.has_alt()) return;
        const Color alt = class_color(r, r.alt_model, r.alt_color, v);
        if (alt_marks()) out.color = alt;
        else out.outline = alt;
    }
    // The first class that holds v; else the class of the missing values,
    // of those below or above every bounded class, or of the others.
    const RangeClass* class_of(double v) const {
        using Kind = RangeClass::Kind;
        auto whole = [&](Kind kind) -> const RangeClass* {
            for (const RangeClass& r : classes)
                if (r.kind == kind) return &r;
            return nullptr;
        };
        // A missing value (NaN) goes only to the Missing class.
        if (std::isnan(v)) return whole(Kind::Missing);
        // below stays true only while v is under every bounded class, and above only while v is
        // over every one. With no bounded class both stay true, and Under is tried first.
        bool below = true, above = true;
        for (const RangeClass& r : classes) {
            if (r.holds(v)) return &r;
            if (r.kind != Kind::Bounded) continue;
            below = below && v < r.low;
            above = above && v > r.high;
        }
        // Example: with classes 0–5 and 10–20, -1 goes to Under, 25 to Over, and 7 (in the gap) to
        // Other. When a kind is absent the code falls back to Other, and when Other is absent too,
        // to no class at all.
        const RangeClass* edge = below ? whole(Kind::Under) : above ? whole(Kind::Over) : nullptr;
        return edge ? edge : whole(Kind::Other);
    }
    // False when the row has none (a missing response).
    bool look_of(int64_t k, Look& out) {
        out = {};
        switch (coloring) {
            case Coloring::Fixed:
                out.color = fixed;
                return true;
            case Coloring::Group: {
                // A value with no group gives no look, and the row is not drawn.
                auto g = group_of.find(value_key(*table, k, color_column));
                if (g == group_of.end()) return false;
                out.group = g->second;
                out.color = group_colors[g->second];
                out.outline = group_alts[g->second];
                return true;
            }
            case Coloring::Continuous: {
                double v = table->number(k, color_column);
                if (std::isnan(v)) return false;
                // The ramp is read at v's fraction of the data range: with low 0 and high 200, v =
                // 50 reads it at 0.25. A flat range reads the middle.
                out.color = ramp_color(ramp, high > low ? (v - low) / (high - low) : 0.5);
                return true;
            }
            case Coloring::Classes: {
                double v = table->number(k, color_column);
                const RangeClass* r = class_of(v);
                if (r) class_look(*r, v, out);
                return r != nullptr;
            }
        }
        return false;
    }
    // A bubble's outline stays more visible than its fill.
    double bubble_outline_alpha() const { return std::min(1.0, 1 - plot->transparency + 0.3); }
    Color bubble_outline(const Look& look) const {
        return look.outline.value_or(plot->outline_color.value_or(darker(look.color)));
    }
    // A legend entry in the look of the plot's marks.
    LegendKey key(const std::string& label, const Look& look) const {
        // Region and text plots keep the default swatch.
        LegendKey key{LegendKey::Kind::Swatch, label, look.color};
        key.edge = look.outline;
        key.alpha = 1 - plot->transparency;
        if (plot->kind == PlotKind::Scatter) {
            key.kind = LegendKey::Kind::Marker;
            key.edge_alpha = key.alpha;
            key.symbol = symbol_of(look.group);
            key.filled = filled_of(look.group);
            if (key.filled) key.edge = darker(look.color);   // as the map outlines a filled marker
        } else if (plot->kind == PlotKind::Series) {
            key.kind = LegendKey::Kind::Line;
            key.dash = dash_of(look.group);
        } else if (plot->kind == PlotKind::Bubble) {
            key.kind = LegendKey::Kind::Circle;
            key.edge = bubble_outline(look);
            key.edge_alpha = bubble_outline_alpha();
        }
        return key;
    }
};

MapLayout::MapLayout(Host& host, const GraphDescription& graph, const PictureData& data)
    : host_(host), graph_(graph) {
    // Opens a table for a handle. A null handle, or a table that fails to open, gives nullptr.
    // Opened tables are owned by tables_ for the layout's lifetime.
    auto open = [&](const void* handle) -> BoundTable* {
        if (!handle) return nullptr;
        auto t = std::make_unique<BoundTable>();
        if (!t->open(host_, handle)) return nullptr;
        tables_.push_back(std::move(t));
        return tables_.back().get();
    };
    map_ = open(data.map_data);
    std::map<std::string, BoundTable*> by_id;
    // Sources are found by upper-case name, matching the upper-case data_id of the plots.
    for (const auto& [name, handle] : data.sources) by_id[upper_text(name)] = open(handle);
    const StyleTable& style = minihost_style();

    for (const PlotDescription& p : graph.plots) {
        auto pr = std::make_unique<Prepared>();
        pr->plot = &p;
        pr->group_symbols = &graph.group_symbols;
        pr->group_patterns = &graph.group_patterns;
        // "__MAP__" selects the map data. An unknown id leaves the plot without a table, and then
        // none of its columns resolve.
        pr->table = p.data_id == "__MAP__" ? map_ : by_id.count(p.data_id) ? by_id[p.data_id] : nullptr;
        BoundTable* t = pr->table;
        // A named column the table lacks is recorded in missing_ and gives -1. An unnamed column
        // gives -1 without being recorded.
        auto col = [&](const ColumnName& c) {
            if (!c.given() || !t) return -1;
            int k = t->column(c.name);
            if (k < 0) missing_.push_back(c.name);
            return k;
        };
        pr->x = col(p.x), pr->y = col(p.y), pr->size = col(p.size), pr->text = col(p.text);
        pr->label = col(p.data_label), pr->url = col(p.url), pr->rotate = col(p.rotate);
        pr->size_response = col(p.size_response), pr->id = col(p.id);
        for (const TipDescription& tip : p.tips) {
            int c = col(tip.column);
            // Tips on absent columns are dropped. An empty tip label takes the column's label from
            // the table.
            if (c >= 0) pr->tips.push_back({c, tip.label.empty() ? t->label(c) : tip.label, tip.format});
        }
        pr->placed_items = !pr->tips.empty() || pr->url >= 0;

        // What colours the plot: a colour response, a group, or one colour.
        const bool region = p.kind == PlotKind::Region;
        const std::vector<Color>& groups = pr->contrast() ? graph.group_contrasts : graph.group_fills;
        // The fixed colour for each kind is its own colour option, then color=, then the style's
        // plain region or text colour or the first group colour.
        pr->fixed = region ? p.fill_color.value_or(p.color.value_or(style.plain_region))
                    : p.kind == PlotKind::Bubble ? p.fill_color.value_or(p.color.value_or(groups[0]))
                    : p.kind == PlotKind::Series ? p.line_color.value_or(p.color.value_or(groups[0]))
                    : p.kind == PlotKind::Text   ? p.text_color.value_or(p.color.value_or(style.text))
                                                 : p.marker_color.value_or(p.color.value_or(groups[0]));
        // The colour response wins over the colour group, which wins over group=.
        const ColumnName& by = p.color_response.given() ? p.color_response
                               : p.color_group.given()  ? p.color_group
                                                        : p.group;
        ColumnName column = by;
        auto attrvar = graph.attribute_variables.find(upper_text(by.name));
        // When that name is an attribute variable, its var= column is read instead, and its map is
        // the attribute map used below.
        if (attrvar != graph.attribute_variables.end()) column = attrvar->second.column;
        pr->color_column = col(column);
        std::string legend_label = p.legend_label.empty() ? p.name : p.legend_label;
        if (pr->color_column >= 0 && t) {
            pr->keys.title = t->label(pr->color_column);
            const int c = pr->color_column;
            // The low and high of the column's finite numbers. Both stay 0 when the column has no
            // such number or is not numeric.
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            const BoundTable::NumberColumn values = t->number_column(c);
            if (values.numeric)
                for (int64_t k = 0, rows = t->rows(); k < rows; ++k) {
                    double v = widen_value(t->row(k) + values.at, values.length);
                    if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
                }
            if (lo <= hi) pr->low = lo, pr->high = hi;
            const std::string map = attrvar != graph.attribute_variables.end() ? attrvar->second.map : "";
            // Range classes need a colour response bound to a range attribute map. The data bounds
            // of each class become numbers over the low..high just found.
            if (p.color_response.given() && graph.range_maps.count(map)) {
                pr->coloring = Prepared::Coloring::Classes;
                for (const RangeClass& r : graph.range_maps.at(map)) pr->classes.push_back(r.over(pr->low, pr->high));
                pr->keys.classes = pr->classes;
                // A class's entry has its colours at the middle of its range.
                for (const RangeClass& r : pr->classes) {
                    Prepared::Look look;
                    pr->class_look(r, (r.low + r.high) / 2, look);
                    pr->keys.entries.push_back(pr->key(r.label, look));
                    pr->keys.ramp.push_back(look.color);
                }
                // The class colours also form the keys' ramp. LegendLayout still lists these
                // entries rather than a bar, because classes is not empty.
                pr->keys.has_scale = true;
            } else if (p.color_response.given() && t->numeric(c)) {
                pr->coloring = Prepared::Coloring::Continuous;
                // A colour model needs at least two colours. Otherwise regions take the style's
                // two-colour ramp and all other plots its three-colour ramp.
                pr->ramp = p.color_model.size() >= 2 ? p.color_model
                           : region              ? style.two_color_ramp
                                                 : style.three_color_ramp;
                pr->keys.has_scale = true;
                pr->keys.ramp = pr->ramp;
                pr->keys.low = pr->low, pr->keys.high = pr->high;
            } else {
                // Any other case, including a colour response on a text column, colours by the
                // column's distinct values.
                pr->coloring = Prepared::Coloring::Group;
                if (graph.discrete_maps.count(map)) {
                    pr->discrete = &graph.discrete_maps.at(map);
                    for (size_t i = 0; i < pr->discrete->size(); ++i) {
                        const DiscreteEntry& e = (*pr->discrete)[i];
                        // Only listed values are indexed; the other and missing entries are found
                        // below. A value listed twice keeps its first entry.
                        if (!e.other && !e.missing) pr->discrete_index.emplace(e.value, i);
                    }
                }
                // The map's entries for the missing value and for the
                // values it does not list; `none` when it has none.
                const size_t none = pr->discrete ? pr->discrete->size() : 0;
                size_t missing_entry = none, other_entry = none;
                for (size_t i = 0; i < none; ++i) {
                    const DiscreteEntry& e = (*pr->discrete)[i];
                    if (e.missing && missing_entry == none) missing_entry = i;
                    if (e.other && other_entry == none) other_entry = i;
                }
                // Groups in order of first appearance; a value of the
                // attribute map takes the map's colour, or the style's at
                // its place in the map.
                size_t others = pr->discrete ? pr->discrete->size() : 0;
                // others starts after the map's own entries, so values the map does not cover are
                // placed after all of them.
                std::vector<std::pair<size_t, size_t>> order;   // (place, group)
                for (int64_t k = 0; k < t->rows(); ++k) {
                    // A value seen before adds nothing; the first row holding a value decides its
                    // group's label and colour.
                    auto [it, fresh] = pr->group_of.try_emplace(value_key(*t, k, c), pr->group_colors.size());
                    if (!fresh) continue;
                    std::string label = t->shown(k, c);
                    size_t place = others;
                    // By default the group takes the next group colour in turn.
                    Color color = groups[pr->group_colors.size() % groups.size()];
                    const DiscreteEntry* e = nullptr;
                    std::optional<Color> outline;
                    auto entry = pr->discrete_index.find(label);
                    // A missing value is NaN in a numeric column or empty text in a text column.
                    const bool missing = t->numeric(c) ? std::isnan(t->number(k, c)) : t->text(k, c).empty();
                    // The entry listed for the value's shown text; else the missing entry for a
                    // missing value; else the map's other entry. none means the map does not cover
                    // the value.
                    size_t found = entry != pr->discrete_index.end() ? entry->second
                                   : missing && missing_entry != none ? missing_entry
                                                                      : other_entry;
                    if (found != none) {
                        // Each mark takes the colour of its own attribute
                        // group (fills, markers, lines, texts), else the
                        // style's at the value's place in the map.
                        place = found;
                        e = &(*pr->discrete)[place];
                        const std::optional<Color>& own = region || p.kind == PlotKind::Bubble ? e->fill
                                                          : p.kind == PlotKind::Text           ? e->text
                                                          : p.kind == PlotKind::Series         ? e->line
                                                                                               : e->marker;
                        color = own.value_or(groups[place % groups.size()]);
                        // Regions and bubbles are outlined with the entry's line colour.
                        if (!pr->contrast()) outline = e->line;
                    } else {
                        // Values the map does not cover take places after all its entries, in
                        // order of appearance. When a map exists, such a value takes the group
                        // colour at its place.
                        ++others;
                        place = others - 1;
                        if (pr->discrete) color = groups[place % groups.size()];
                    }
                    pr->group_colors.push_back(color);
                    pr->group_alts.push_back(outline);
                    pr->group_entries.push_back(e);
                    pr->group_labels.push_back(label);
                    order.emplace_back(place, it->second);
                }
                // Legend entries follow the map's order, then the unlisted values as they
                // appeared. Example: a map listing A and B with data C, B, A gives groups C=0,
                // B=1, A=2 at places 2, 1, 0. The legend then reads A, B, C, and C's colour is the
                // group colour at place 2.
                std::stable_sort(order.begin(), order.end());
                for (const auto& [place, g] : order)
                    pr->keys.entries.push_back(
                        pr->key(pr->group_labels[g], {pr->group_colors[g], pr->group_alts[g], g}));
            }
        } else {
            // Without a colour column the plot has one entry, labelled with its legend label or
            // else its name, in its fixed colour.
            pr->keys.entries.push_back(pr->key(legend_label, {pr->fixed, {}, 0}));
        }
        // The sizes a response runs between.
        int sized = p.kind == PlotKind::Bubble ? pr->size : pr->size_response;
        // Bubbles are sized by size=, and other plots by their size response column. The range
        // covers that column's finite values only.
        if (sized >= 0 && t) {
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int64_t k = 0; k < t->rows(); ++k) {
                double v = t->number(k, sized);
                if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
            }
            if (lo <= hi) pr->size_low = lo, pr->size_high = hi;
        }
        plots_.push_back(std::move(pr));
    }
}

MapLayout::~MapLayout() = default;

// The keys of the first plot with that name, or nullptr; LegendLayout skips names that give
// nullptr.
const PlotKeys* MapLayout::keys(const std::string& name) const {
    for (const auto& p : plots_)
        if (p->plot->name == name) return &p->keys;
    return nullptr;
}

namespace {

// What a tip says of row k.
std::string tip_text(const MapLayout::Prepared& p, int64_t k);

}  // namespace

void MapLayout::place(const Box& area, TextMeasure& measure, Scene& scene, std::vector<PlacedItem>& items) {
    const StyleTable& style = minihost_style();
    int lon = -1, lat = -1;
    if (map_) {
        // The map data's coordinates come from the first of these column names that is present.
        lon = first_column(*map_, {"LONG", "LON", "LONGITUDE", "X"});
        lat = first_column(*map_, {"LAT", "LATITUDE", "Y"});
    }
    // Web Mercator keeps the order of longitudes and of latitudes, so the
    // corners of the places' extent bound them projected.
    Extent extent;
    auto bound = [&](const BoundTable& t, int x, int y) {
        double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
        const BoundTable::NumberColumn xs = t.number_column(x), ys = t.number_column(y);
        if (!xs.numeric || !ys.numeric) return;
        for (int64_t k = 0, rows = t.rows(); k < rows; ++k) {
            const unsigned char* row = t.row(k);
            double a = widen_value(row + xs.at, xs.length), b = widen_value(row + ys.at, ys.length);
            if (!std::isfinite(a) || !std::isfinite(b)) continue;
            x0 = std::min(x0, a), x1 = std::max(x1, a), y0 = std::min(y0, b), y1 = std::max(y1, b);
        }
        // Only the two opposite corners are added, which is enough because the projection keeps
        // the order of values.
        if (x0 <= x1) extent.add(x0, y0), extent.add(x1, y1);
    };
    if (map_ && lon >= 0 && lat >= 0) bound(*map_, lon, lat);
    // Plot coordinates set the extent only when the map data gives none; in that case every plot
    // with x and y columns contributes.
    if (extent.empty())
        for (const auto& p : plots_)
            if (p->table && p->x >= 0 && p->y >= 0) bound(*p->table, p->x, p->y);
    const Projection proj = fit(extent, area);

    scene.clip(area.x, area.y, area.w, area.h);
    // With a base map, the area is first filled with the style's map fill, beneath everything
    // else.
    if (!graph_.base_map.empty()) {
        Paint land = paint(style.map_fill);
        scene.rectangle(area.x, area.y, area.w, area.h, &land, nullptr);
    }
    // Records one clickable shape for row k of the plot, with its tip text, the row's URL when
    // URL= is bound, and the data set name and row number.
    auto record = [&](const Prepared& p, int64_t k, PlacedItem::Shape shape, std::vector<double> coords) {
        PlacedItem item;
        item.shape = shape;
        item.coords = std::move(coords);
        item.plot = p.plot->name;
        item.tip = tip_text(p, k);
        if (p.url >= 0) item.url = p.table->shown(k, p.url);
        item.data_set = p.table->name();
        item.row = p.table->row_number(k);
        items.push_back(std::move(item));
    };

    // Regions first, then the other plots in the order the template has them.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& pp : plots_) {
            Prepared& p = *pp;
            const PlotDescription& d = *p.plot;
            const double alpha = 1 - d.transparency;
            // Pass 0 draws only regions and pass 1 only the rest, so regions lie under every other
            // plot.
            if ((d.kind == PlotKind::Region) != (pass == 0)) continue;
            if (d.kind == PlotKind::Region) {
                if (!map_ || lon < 0 || lat < 0) continue;
                // The region id is the mapid= column, or else ID; without either, the whole map is
                // a single region. Without a SEGMENT column, every region is a single ring.
                const int mapid = d.mapid.given() ? map_->column(d.mapid.name) : map_->column("ID");
                const int segment = map_->column("SEGMENT");
                // Each region's rings, in the map's row order; the region's
                // response row is looked up once all regions are known.
                struct Region {
                    ValueKey id;
                    int64_t first;
                    size_t path;
                };
                std::vector<Region> regions;
                std::vector<PathShape> paths;
                const double degree = proj.scale * kPi / 180;   // pixels a degree of longitude
                const BoundTable::NumberColumn xs = map_->number_column(lon), ys = map_->number_column(lat),
                                               segments = map_->number_column(segment),
                                               numeric_ids = map_->number_column(mapid);
                const BoundTable::TextColumn text_ids = map_->text_column(mapid);
                // Whether row `row` still holds the map id of the row `of`.
                auto same_id = [&](const unsigned char* row, const unsigned char* of) {
                    if (numeric_ids.numeric) {
                        double a = numeric_ids.in(row), b = numeric_ids.in(of);
                        // NaN ids count as the same id, since NaN never equals itself.
                        return a == b || (std::isnan(a) && std::isnan(b));
                    }
                    return text_ids.in(row) == text_ids.in(of);
                };
                int64_t k = 0;
                const int64_t n = map_->rows();
                while (k < n) {
                    // One region: its rows while the map id stays; a ring ends
                    // where the segment changes.
                    const ValueKey id = mapid >= 0 ? value_key(*map_, k, mapid) : ValueKey{};
                    PathShape path;
                    double last_segment = std::numeric_limits<double>::quiet_NaN();
                    double last_lon = 0, shift = 0, kept_lon = 0, kept_lat = 0, stretch = 1;
                    bool kept = false;
                    double ring_lon = 0;
                    size_t ring_points = 0;
                    // A ring that went on past the 180th meridian mostly lies
                    // on the other side of it: it is moved back whole.
                    auto finish_ring = [&] {
                        if (!ring_points) return;
                        // ring_lon sums the kept, unwrapped longitudes. A mean beyond ±180 shifts
                        // every point of the ring by 360 degrees in pixels (2π × scale).
                        const double mean = ring_lon / static_cast<double>(ring_points);
                        const double move = mean > 180 ? -2 * kPi * proj.scale : mean < -180 ? 2 * kPi * proj.scale : 0;
                        if (move != 0)
                            for (size_t i = path.starts.back() * 2u; i < path.points.size(); i += 2) path.points[i] += move;
                        ring_lon = 0;
                        ring_points = 0;
                    };
                    const int64_t first = k;
                    const unsigned char* first_row = map_->row(k);
                    for (; k < n; ++k) {
                        const unsigned char* row = map_->row(k);
                        // Rows with the same id form one region only while they are consecutive; a
                        // later run of the same id becomes a separate region.
                        if (mapid >= 0 && k != first && !same_id(row, first_row)) break;
                        double s = segment >= 0 ? segments.in(row) : 0;
                        // A new ring begins at the region's first row or wherever the segment
                        // value changes. starts holds point indexes, not offsets into the
                        // coordinate array.
                        const bool ring = k == first || !(s == last_segment);
                        if (ring) {
                            finish_ring();
                            path.starts.push_back(static_cast<uint32_t>(path.points.size() / 2));
                            shift = 0;
                            kept = false;
                        }
                        last_segment = s;
                        double x = xs.in(row), y = ys.in(row);
                        // A non-finite point is dropped, but its segment value still counts for
                        // the next row's ring test.
                        if (!std::isfinite(x) || !std::isfinite(y)) continue;
                        // A ring that crosses the 180th meridian goes on past
                        // it instead of across the whole map.
                        if (!ring) {
                            // Example: 179 followed by -179 steps by -358, so shift becomes +360
                            // and the point is placed at 181. The ring's mean past 180 later moves
                            // the ring back whole.
                            const double step = x + shift - last_lon;
                            if (step > 180) shift -= 360;
                            else if (step < -180) shift += 360;
                        }
                        last_lon = x + shift;
                        // A point within a pixel of the last one kept adds
                        // nothing that can be seen; the distance is judged
                        // before projecting, by the map's stretch there.
                        if (kept && std::abs(last_lon - kept_lon) * degree < 1 &&
                            std::abs(y - kept_lat) * degree * stretch < 1)
                            continue;
                        kept = true;
                        kept_lon = last_lon;
                        kept_lat = y;
                        // Points closer than a pixel to the last kept point in both directions are
                        // skipped. The north–south distance is scaled by 1 / cos(latitude) of the
                        // last kept point, with the cosine floored at 0.05, as Mercator stretches
                        // by that factor. The first point of each ring is always kept, because
                        // kept resets at each ring.
                        stretch = 1 / std::max(0.05, std::cos(std::clamp(y, -kMaxLatitude, kMaxLatitude) * kPi / 180));
                        path.points.push_back(proj.x(last_lon));
                        path.points.push_back(proj.y(y));
                        ring_lon += last_lon;
                        ++ring_points;
                    }
                    finish_ring();
                    regions.push_back({id, first, paths.size()});
                    paths.push_back(std::move(path));
                }
                // The first response row of each region's id.
                KeyMap<int64_t> response;
                // A plot on the map data itself colours each region from the region's first row; a
                // plot on another table is joined to the regions by id.
                const bool joined = p.table && p.table != map_;
                // The join needs id= on the response table, a map id column, and both of the same
                // kind, since a number key never equals a text key.
                if (joined && p.id >= 0 && mapid >= 0 && p.table->numeric(p.id) == map_->numeric(mapid)) {
                    for (const Region& r : regions) response.try_emplace(r.id, -1);
                    size_t unfound = response.size();
                    // The scan stops once every region id has its first response row; later
                    // duplicates are ignored.
                    for (int64_t r = 0, rows = p.table->rows(); r < rows && unfound > 0; ++r) {
                        auto found = response.find(value_key(*p.table, r, p.id));
                        if (found != response.end() && found->second < 0) found->second = r, --unfound;
                    }
                }
                // The outlines are drawn over every fill, one path for all
                // the regions of an outline's look: the plot's for those
                // with data and for those without, and each that a class or
                // group gives.
                const Color plain_outline = d.outline_color.value_or(d.line_color.value_or(style.region_outline));
                const Color empty_outline = d.empty_outline_color.value_or(
                    d.outline_color.value_or(d.line_color.value_or(style.empty_outline)));
                std::vector<PathShape> outlines;
                // Outlines are grouped by colour channels and width, so each look becomes a single
                // stroked path.
                std::map<std::tuple<double, double, double, double>, size_t> outline_of;
                auto outline_path = [&](const Color& c, double width) -> PathShape& {
                    auto [it, fresh] = outline_of.try_emplace({c.r, c.g, c.b, width}, outlines.size());
                    if (fresh) {
                        PathShape o;
                        o.stroke = true;
                        o.width = width;
                        o.stroke_paint = paint(c);
                        outlines.push_back(std::move(o));
                    }
                    return outlines[it->second];
                };
                // The plain and empty outlines are created first, so they are the first outlines
                // drawn.
                outline_path(plain_outline, d.outline_width);
                outline_path(empty_outline, d.outline_width);
                for (const Region& region : regions) {
                    PathShape& path = paths[region.path];
                    const int64_t first = region.first;
                    int64_t row = -1;
                    Prepared::Look look;
                    bool filled = false;
                    // Without a table, a region takes the fixed colour and counts as filled. A
                    // joined region with no response row stays unfilled and gets the empty
                    // outline.
                    if (!joined) {
                        row = first;
                        filled = p.table ? p.look_of(first, look) : (look.color = p.fixed, true);
                    } else if (auto r = response.find(region.id); r != response.end() && r->second >= 0) {
                        row = r->second;
                        filled = p.look_of(row, look);
                    }
                    const bool shown = filled && d.display_fill;
                    path.fill = shown;
                    path.fill_paint = paint(look.color, alpha);
                    // For a filled region, an outline from a class or group wins, at its group's
                    // width. Otherwise the region gets the plain outline when its fill shows and
                    // the empty outline when it does not.
                    PathShape& outline =
                        filled && look.outline ? outline_path(*look.outline, p.line_width_of(look.group))
                                               : outline_path(shown ? plain_outline : empty_outline, d.outline_width);
                    // The region's ring starts are shifted by the number of points already in the
                    // outline: with 40 points there, starts 0 and 12 become 40 and 52.
                    const uint32_t offset = static_cast<uint32_t>(outline.points.size() / 2);
                    for (uint32_t start : path.starts) outline.starts.push_back(offset + start);
                    outline.points.insert(outline.points.end(), path.points.begin(), path.points.end());
                    if (p.placed_items && row >= 0 && p.table) {
                        for (size_t r = 0; r < path.starts.size(); ++r) {
                            size_t a = path.starts[r] * 2,
                                   b = r + 1 < path.starts.size() ? path.starts[r + 1] * 2 : path.points.size();
                            // Each ring with at least three points (six coordinates) becomes a
                            // clickable polygon for the region's response row.
                            if (b - a >= 6)
                                record(p, row, PlacedItem::Shape::Polygon,
                                       std::vector<double>(path.points.begin() + static_cast<long>(a),
                                                           path.points.begin() + static_cast<long>(b)));
                        }
                    }
                    // An unfilled region adds no fill path; its points remain in its outline.
                    if (path.fill) scene.add(std::move(path));
                }
                // Outlines are added after every fill of the plot, so no fill covers a neighbour's
                // border.
                for (PathShape& outline : outlines)
                    if (!outline.points.empty()) scene.add(std::move(outline));
                continue;
            }
            BoundTable* t = p.table;
            if (!t || p.x < 0 || p.y < 0) continue;
            const int64_t n = t->rows();
            if (d.kind == PlotKind::Series) {
                // One line a group, its points in row order.
                std::unordered_map<size_t, size_t> line_of;   // colour group -> path
                std::vector<PathShape> lines;
                std::vector<bool> open;
                for (int64_t k = 0; k < n; ++k) {
                    Prepared::Look look;
                    if (!p.look_of(k, look)) continue;
                    // Only group colouring sets look.group, so a plot coloured any other way draws
                    // a single line, stroked in the colour of its first drawn row.
                    auto [it, fresh] = line_of.try_emplace(look.group, lines.size());
                    if (fresh) {
                        PathShape line;
                        line.closed = false;
                        line.stroke = true;
                        line.stroke_paint = paint(look.color, alpha);
                        line.width = p.line_width_of(look.group);
                        line.dash = p.dash_of(look.group);
                        lines.push_back(std::move(line));
                        open.push_back(false);
                    }
                    PathShape& line = lines[it->second];
                    double x = t->number(k, p.x), y = t->number(k, p.y);
                    // With break_lines, a missing point ends the group's current line and the next
                    // point starts a new subpath. Without it, the line joins across the gap. Rows
                    // without a look do neither.
                    if (!std::isfinite(x) || !std::isfinite(y)) {
                        if (d.break_lines) open[it->second] = false;
                        continue;
                    }
                    if (!open[it->second]) line.starts.push_back(static_cast<uint32_t>(line.points.size() / 2));
                    open[it->second] = true;
                    line.points.push_back(proj.x(x));
                    line.points.push_back(proj.y(y));
                }
                for (PathShape& line : lines) scene.add(std::move(line));
                continue;
            }
            for (int64_t k = 0; k < n; ++k) {
                double lx = t->number(k, p.x), ly = t->number(k, p.y);
                if (!std::isfinite(lx) || !std::isfinite(ly)) continue;
                Prepared::Look look;
                if (!p.look_of(k, look)) continue;
                const Color c = look.color;
                const double x = proj.x(lx), y = proj.y(ly);
                if (d.kind == PlotKind::Scatter || d.kind == PlotKind::Bubble) {
                    const bool filled = p.filled_of(look.group);
                    Marker m{static_cast<float>(x), static_cast<float>(y),
                             static_cast<float>(p.marker_size_of(look.group)), p.symbol_of(look.group), filled,
                             !filled, paint(c, alpha), paint(c, alpha)};
                    // A filled marker is outlined in a darker shade of its colour.
                    if (filled) m.stroke = paint(darker(c), alpha), m.outline = true;
                    if (d.kind == PlotKind::Bubble) {
                        double v = p.size >= 0 ? t->number(k, p.size) : std::numeric_limits<double>::quiet_NaN();
                        // A bubble without a finite size is not drawn.
                        if (!std::isfinite(v)) continue;
                        // The radius runs linearly over the size range: with sizes 10 to 30 and
                        // radii 5 to 25, a size of 20 gives r = 15 and a 30-pixel marker. A flat
                        // range takes the middle radius.
                        double r = p.size_high > p.size_low
                                       ? d.radius_min + (v - p.size_low) / (p.size_high - p.size_low) *
                                                            (d.radius_max - d.radius_min)
                                       : (d.radius_min + d.radius_max) / 2;
                        m.size = static_cast<float>(2 * r);
                        m.symbol = Symbol::Circle;
                        m.filled = d.display_fill;
                        m.outline = d.display_outline;
                        m.stroke = paint(p.bubble_outline(look), p.bubble_outline_alpha());
                    }
                    // No marker is larger than the picture around it.
                    m.size = std::min(m.size, static_cast<float>(2 * std::max(scene.width, scene.height)));
                    m.width = std::min(m.width, m.size);
                    scene.add(m);
                    // The clickable circle has a radius of at least 2 pixels.
                    if (p.placed_items)
                        record(p, k, PlacedItem::Shape::Circle, {x, y, std::max(2.0, static_cast<double>(m.size) / 2)});
                    if (p.label >= 0) {
                        TextShape label;
                        label.text = t->shown(k, p.label);
                        label.font = d.label_font;
                        label.color = paint(d.label_color.value_or(style.data_text.color));
                        // A data label stands 2 pixels beyond the marker's edge.
                        place_beside(label, d.label_position, x, y, m.size / 2 + 2);
                        scene.add(std::move(label));
                    }
                    continue;
                }
                // A text plot.
                if (p.text < 0) continue;
                // A text plot reaches this point only with a bound text column; a row whose column
                // is absent draws nothing.
                TextShape text;
                text.text = t->shown(k, p.text);
                if (!d.split_chars.empty()) {
                    std::string split;
                    for (char ch : text.text) {
                        // Each split character ends a line and is dropped unless split_drop is
                        // false. With "/" as the split character, "a/b" becomes "a" and "b" on two
                        // lines.
                        if (d.split_chars.find(ch) == std::string::npos) {
                            split += ch;
                            continue;
                        }
                        if (!d.split_drop) split += ch;
                        split += '\n';
                    }
                    text.text = split;
                    text.justify = d.split_justify == "RIGHT"    ? Anchor::End
                                   : d.split_justify == "CENTER" ? Anchor::Middle
                                                                 : Anchor::Start;
                }
                place_beside(text, d.position, x, y, 0);
                text.font = d.font;
                if (p.size_response >= 0) {
                    double v = t->number(k, p.size_response);
                    // The font size runs linearly from size_min to size_max over the response's
                    // range. A non-finite value or a flat range keeps the plot's font size.
                    if (std::isfinite(v) && p.size_high > p.size_low)
                        text.font.size = d.size_min + (v - p.size_low) / (p.size_high - p.size_low) * (d.size_max - d.size_min);
                }
                // No text is drawn larger than the larger side of the scene.
                text.font.size = std::min(text.font.size, static_cast<double>(std::max(scene.width, scene.height)));
                text.color = paint(c, alpha);
                text.angle = p.rotate >= 0 ? t->number(k, p.rotate) : d.rotate_angle;
                // A non-finite angle from the rotate column leaves the text unturned.
                if (!std::isfinite(text.angle)) text.angle = 0;
                text.backlight = d.backlight;
                text.halo = graph_.background;
                if (p.placed_items) {
                    // The text's box about its anchor, turned as the text is.
                    TextExtent e = measure.measure(text.text, text.font);
                    // left and top give the box's corner relative to the anchor, following the
                    // anchors place_beside chose.
                    double left = text.h == Anchor::Start ? 0 : text.h == Anchor::End ? -e.width : -e.width / 2;
                    double top = text.v == Anchor::Start ? 0 : text.v == Anchor::End ? -e.height : -e.height / 2;
                    if (text.angle == 0) {
                        record(p, k, PlacedItem::Shape::Rect, {x + left, y + top, x + left + e.width, y + top + e.height});
                    } else {
                        // The four corners are turned about the anchor by minus the angle, in
                        // radians.
                        const double a = -text.angle * kPi / 180, cos_a = std::cos(a), sin_a = std::sin(a);
                        std::vector<double> corners;
                        for (auto [u, v] : {std::pair{left, top}, {left + e.width, top}, {left + e.width, top + e.height},
                                            {left, top + e.height}}) {
                            corners.push_back(x + u * cos_a - v * sin_a);
                            corners.push_back(y + u * sin_a + v * cos_a);
                        }
                        record(p, k, PlacedItem::Shape::Polygon, std::move(corners));
                    }
                }
                scene.add(std::move(text));
            }
        }
    // The credit is drawn after the clip is lifted, in the area's bottom-right corner, on a
    // background box at 75% opacity.
    scene.unclip();
    if (!graph_.base_map.empty()) {
        // Every tile map names where its tiles come from.
        std::string credit = "\xC2\xA9 OpenStreetMap contributors";
        if (graph_.base_map == "ESRI") {
            std::string host = graph_.base_map_url;
            // For ESRI, the credit names the host of the tile URL: the part after "://" up to the
            // next '/'. An empty host leaves the plain Esri credit.
            if (size_t scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
            host = host.substr(0, host.find('/'));
            credit = host.empty() ? "Esri" : "Esri | " + host;
        }
        TextShape t;
        t.text = credit;
        t.font = style.value.font;
        // 85% of the value font's size, but never smaller than 9.
        t.font.size = std::max(9.0, t.font.size * 0.85);
        t.color = paint(style.text);
        TextExtent e = measure.measure(credit, t.font);
        Paint back = paint(graph_.background, 0.75);
        scene.rectangle(area.x + area.w - e.width - 6, area.y + area.h - e.height - 4, e.width + 6, e.height + 4, &back,
                        nullptr);
        t.x = area.x + area.w - 3;
        t.y = area.y + area.h - 2;
        t.h = Anchor::End;
        t.v = Anchor::End;
        scene.add(std::move(t));
    }
}

namespace {

std::string tip_text(const MapLayout::Prepared& p, int64_t k) {
    std::string out;
    for (const MapLayout::Prepared::Tip& tip : p.tips) {
        // One line per tip, written as "label: value" using the tip's format.
        if (!out.empty()) out += '\n';
        out += tip.label + ": " + p.table->shown(k, tip.column, tip.format);
    }
    return out;
}

}  // namespace

// A rectangle as a single four-point path. A null paint turns off that fill or stroke; a given
// paint is copied into the path.
void Scene::rectangle(double x, double y, double w, double h, const Paint* fill, const Paint* stroke, double width) {
    PathShape p;
    p.points = {x, y, x + w, y, x + w, y + h, x, y + h};
    p.starts = {0};
    p.fill = fill != nullptr;
    if (fill) p.fill_paint = *fill;
    p.stroke = stroke != nullptr;
    if (stroke) p.stroke_paint = *stroke;
    p.width = width;
    add(std::move(p));
}

}  // namespace mh
