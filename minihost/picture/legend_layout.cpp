/*
 * Sizes and places the graph's legends, then draws them. The constructor runs once, in legend
 * order. For each legend it gathers the keys of the plots the legend names from MapLayout,
 * measures either a colour bar or a grid of entries, and clamps the result to the frame. Unless
 * the legend stands inside the map, its room is cut from the caller's frame, so each later legend
 * and the map get what is left. draw runs later with the map's final area: it positions inside
 * legends over that area and adds borders, titles, bars, ticks, keys and labels to the Scene, each
 * legend clipped to its own box.
 */
#include "picture/legend_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mh {

namespace {

// Pixel sizes: the swatch side, the gap between a swatch and its label, the inner padding, the
// colour bar's thickness and the gap between entry columns.
constexpr double kSwatch = 12, kGap = 5, kPad = 6, kBar = 12, kColumnGap = 12;

// Where a legend stands. Inside legends take no room from the frame and get their position only
// when drawn.
enum class Side { Bottom, Top, Left, Right, Inside };

// Tick values at a round step over [low, high].
std::vector<double> ticks(double low, double high) {
    std::vector<double> out;
    // Non-finite bounds give no ticks. An empty or reversed range gives the single value low.
    if (!std::isfinite(low) || !std::isfinite(high)) return out;
    if (!(high > low)) {
        out.push_back(low);
        return out;
    }
    // The step is the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is at least a
    // quarter of the range. Example: low 3 and high 97 give raw 23.5, power 10 and step 25, so the
    // ticks are 25, 50 and 75.
    double raw = (high - low) / 4, power = std::pow(10, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    // Counted, so that a step below the values' precision still ends.
    const double first = std::ceil(low / step) * step;
    for (int i = 0; i <= 10; ++i) {
        double v = first + i * step;
        if (v > high + step * 1e-9) break;
        out.push_back(v);
    }
    // An infinite range leaves the step arithmetic without meaning, so the bounds themselves are
    // shown. The same fallback covers a loop that produced no value.
    if (!std::isfinite(raw) || out.empty()) out.assign({low, high});
    return out;
}

// A tick's text: thousands grouped, no more decimals than the step needs.
std::string tick_text(double v, double step) {
    char buf[64];
    // Decimals follow the step. A step of 0.2 gives ceil(0.699) = 1 decimal; a step of 1 or more
    // gives none.
    int decimals = step >= 1 || step <= 0 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    // Values within 1e-12 of zero print as 0 rather than as -0 or a tiny remainder.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::abs(v) < 1e-12 ? 0.0 : v);
    std::string s = buf, out;
    size_t dot = s.find('.'), digits_end = dot == std::string::npos ? s.size() : dot;
    size_t start = s[0] == '-' ? 1 : 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // A comma goes before each integer digit that has a multiple of three integer digits after
        // it, with the sign skipped: "-1234567" becomes "-1,234,567".
        if (i > start && i < digits_end && (digits_end - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out;
}

}  // namespace

// One legend as the constructor measured it: its side, size and position, its wrapped title, and
// either its discrete entries laid out in columns or the ranged plot whose bar it draws.
struct LegendLayout::Placed {
    const LegendDescription* legend;
    Side side = Side::Bottom;
    double w = 0, h = 0, x = 0, y = 0;
    TextExtent title;
    TextRoom title_room;
    // A discrete legend's entries in columns, or a colour bar.
    std::vector<LegendKey> entries;
    int columns = 1;
    double row_height = 0;
    std::vector<double> column_x;      // from the legend's inside edge
    std::vector<double> column_label;   // each column's room for its labels
    // The first plot with a plain ramp that the legend names. When this is set, the legend is
    // drawn as a colour bar and its entries are not drawn.
    const PlotKeys* scale = nullptr;
    bool vertical = false;
    double bar_length = 0, label_height = 0, label_width = 0;
};

LegendLayout::LegendLayout(const GraphDescription& graph, const MapLayout& map, TextMeasure& measure, Box& frame)
    : measure_(measure) {
    for (const LegendDescription& l : graph.legends) {
        Placed p;
        p.legend = &l;
        // Only a legend with halign left or right and no valign stands beside the map. Every other
        // outside legend goes above the map (valign top) or below it.
        const bool vertical_place = (l.halign == "left" || l.halign == "right") && l.valign.empty();
        p.side = l.inside                  ? Side::Inside
                 : vertical_place          ? (l.halign == "left" ? Side::Left : Side::Right)
                 : l.valign == "top"       ? Side::Top
                                           : Side::Bottom;
        // Without orient=, legends beside the map run vertically and all others run horizontally.
        p.vertical = l.orient == "vertical" || (l.orient.empty() && (p.side == Side::Left || p.side == Side::Right));
        // What the legend may take across: the frame, or half of it beside
        // the map; a longer title wraps within it.
        const double inner = std::max(1.0, (vertical_place ? frame.w / 2 : frame.w) - 2 * kPad);
        p.title = l.title.empty() ? TextExtent{} : measure.measure(l.title, l.title_text.font);
        // A title wider than the room is measured again, wrapped within that room, and the room is
        // kept so that draw wraps it the same way.
        if (p.title.width > inner) {
            p.title_room.width = inner;
            p.title = measure.measure(l.title, l.title_text.font, p.title_room);
        }
        // Three pixels separate the title from what follows; draw advances by the same amount.
        const double title_h = l.title.empty() ? 0 : p.title.height + 3;
        // Names with no plot are skipped. A continuous legend takes the first plot with a scale
        // and no classes as its bar. Plots with range classes, and every plot of a discrete
        // legend, add their entries in order.
        for (const std::string& name : l.plots) {
            const PlotKeys* keys = map.keys(name);
            if (!keys) continue;
            if (l.continuous && keys->has_scale && keys->classes.empty()) {
                if (!p.scale) p.scale = keys;
                continue;
            }
            p.entries.insert(p.entries.end(), keys->entries.begin(), keys->entries.end());
        }
        if (p.scale) {
            // Labels are measured at the same ticks draw uses, so the widest and tallest labels
            // set the box.
            std::vector<double> values = ticks(p.scale->low, p.scale->high);
            double step = values.size() > 1 ? values[1] - values[0] : 1;
            for (double v : values) {
                TextExtent e = measure.measure(tick_text(v, step), l.value_text.font);
                p.label_width = std::max(p.label_width, e.width);
                p.label_height = std::max(p.label_height, e.height);
            }
            if (p.vertical) {
                // The bar gets 55% of the frame's height, held between 40 and 320 pixels. The
                // label height added below it leaves half a label beyond each end of the bar,
                // where the centred labels of the end ticks reach.
                p.bar_length = std::clamp(frame.h * 0.55, 40.0, 320.0);
                p.w = kPad * 2 + std::max(p.title.width, kBar + 4 + p.label_width);
                p.h = kPad * 2 + title_h + p.bar_length + p.label_height;
            } else {
                // Horizontally, the bar gets 45% of the frame's width, held between 60 and 360
                // pixels. The widest label is added so that the centred end labels fit. The height
                // is the bar, a 2-pixel gap and one row of labels.
                p.bar_length = std::clamp(frame.w * 0.45, 60.0, 360.0);
                p.w = kPad * 2 + std::max(p.title.width, p.bar_length + p.label_width);
                p.h = kPad * 2 + title_h + kBar + 2 + p.label_height;
            }
        } else if (!p.entries.empty()) {
            std::vector<double> widths;
            for (const LegendKey& k : p.entries) {
                TextExtent e = measure.measure(k.label, l.value_text.font);
                widths.push_back(e.width);
                // Each row is as tall as the tallest label or the swatch, whichever is taller,
                // plus 4 pixels.
                p.row_height = std::max(p.row_height, std::max(kSwatch, e.height) + 4);
            }
            const int n = static_cast<int>(p.entries.size());
            // Entries run along the rows; each column is as wide as its
            // widest label, or its share of `inner`, the label cut short.
            auto share_of = [&](int columns) { return (inner - (columns - 1) * kColumnGap) / columns - kSwatch - kGap; };
            // share_of gives the label room per column when that many columns share inner: with
            // inner 600 and 3 columns it is (600 - 24) / 3 - 12 - 5 = 175. Entry i goes to column
            // i % columns. A column's label width is its widest label, capped at the share but
            // never below 1; with whole, the cap is the share of a single column. The lambda
            // returns the total width, without the last column's trailing gap.
            auto lay_out_columns = [&](int columns, bool whole = false) {
                const double share = share_of(whole ? 1 : columns);
                p.columns = columns;
                p.column_label.assign(static_cast<size_t>(columns), 0);
                for (size_t i = 0; i < widths.size(); ++i) {
                    double& w = p.column_label[i % static_cast<size_t>(columns)];
                    w = std::max(w, std::min(widths[i], std::max(1.0, share)));
                }
                p.column_x.clear();
                double x = 0;
                for (double w : p.column_label) {
                    p.column_x.push_back(x);
                    x += kSwatch + kGap + w + kColumnGap;
                }
                return x - kColumnGap;
            };
            // Box height for a given column count: the padding, the title and ceil(n / columns)
            // rows.
            auto height = [&](int columns) { return 2 * kPad + title_h + ((n + columns - 1) / columns) * p.row_height; };
            // An across= count fixes the number of columns, clamped to 1..n. A vertical legend
            // without across= gets a single column.
            if (l.across > 0 || p.vertical) {
                lay_out_columns(std::clamp(l.across > 0 ? l.across : 1, 1, n));
            } else {
                // As many columns as fit across with whole labels. While the
                // legend would take more than half the height between the
                // titles and the footnotes, more columns, their labels cut
                // short, as long as a label keeps four em of room and the
                // rows become fewer; what is still higher is cut off at half
                // that height, so the map keeps at least as much room as the
                // legend.
                // No more columns than the narrowest label leaves room for,
                // so that many entries are laid out in few tries.
                const double narrowest = *std::min_element(widths.begin(), widths.end());
                // Example: with inner 600 and a narrowest label of 40, (600 + 12) / (12 + 5 + 40 +
                // 12) = 8.87, so there are at most 8 columns. The next loop then drops columns
                // until the whole labels fit.
                int columns = static_cast<int>(
                    std::min<double>(n, std::floor((inner + kColumnGap) / (kSwatch + kGap + narrowest + kColumnGap))));
                columns = std::max(1, columns);
                while (columns > 1 && lay_out_columns(columns, true) > inner) --columns;
                bool whole = true;
                const double least = 4 * l.value_text.font.size;
                // Each step jumps to the next column count that actually removes a row. With 10
                // entries in 3 columns (4 rows), 4 columns gives 3 rows and is taken. The loop
                // stops when the share would fall below four times the value font's size.
                while (columns < n && height(columns) > frame.h / 2) {
                    const int rows = (n + columns - 1) / columns;
                    int more = columns + 1;
                    while (more < n && (n + more - 1) / more == rows) ++more;
                    if (share_of(more) < least) break;
                    columns = more;
                    whole = false;
                }
                lay_out_columns(columns, whole);
            }
            // Content width: the last column's offset plus its swatch, its gap and its label room.
            double across = p.column_x.back() + kSwatch + kGap + p.column_label.back();
            p.w = kPad * 2 + std::max(p.title.width, across);
            p.h = height(p.columns);
        } else {
            // A legend whose names yield neither a bar nor any entry is not placed and is not
            // drawn.
            continue;
        }
        // Within the picture, and a legend above or below the map no
        // higher than half the room there: what is more is cut off.
        p.w = std::min(p.w, inner + 2 * kPad);
        if (p.side == Side::Top || p.side == Side::Bottom) p.h = std::min(p.h, frame.h / 2);
        p.h = std::min(p.h, frame.h);
        // Outside legends take their room from the frame's side.
        const double gap = 4;
        // Horizontal placement within a span by halign. Any value other than left or right centres
        // the legend.
        auto across = [&](double x0, double width) {
            return l.halign == "left" ? x0 : l.halign == "right" ? x0 + width - p.w : x0 + (width - p.w) / 2;
        };
        // Each outside legend is cut from the frame as it stands after the legends before it, with
        // 4 pixels between the legend and what remains. A legend beside the map is centred on the
        // remaining height.
        switch (p.side) {
            case Side::Bottom:
                p.x = across(frame.x, frame.w);
                p.y = frame.y + frame.h - p.h;
                frame.h = std::max(0.0, frame.h - p.h - gap);
                break;
            case Side::Top:
                p.x = across(frame.x, frame.w);
                p.y = frame.y;
                frame.y += p.h + gap;
                frame.h = std::max(0.0, frame.h - p.h - gap);
                break;
            case Side::Left:
                p.x = frame.x;
                p.y = frame.y + (frame.h - p.h) / 2;
                frame.x += p.w + gap;
                frame.w = std::max(0.0, frame.w - p.w - gap);
                break;
            case Side::Right:
                p.x = frame.x + frame.w - p.w;
                p.y = frame.y + (frame.h - p.h) / 2;
                frame.w = std::max(0.0, frame.w - p.w - gap);
                break;
            case Side::Inside:
                break;
        }
        placed_.push_back(std::move(p));
    }
}

LegendLayout::~LegendLayout() = default;

void LegendLayout::draw(const Box& map_area, Scene& scene) const {
    const StyleTable& style = minihost_style();
    // Each Placed is copied, so an inside legend's position can be set here from map_area without
    // changing the stored layout.
    for (Placed p : placed_) {
        const LegendDescription& l = *p.legend;
        if (p.side == Side::Inside) {
            const double m = 6;
            // Inside legends sit 6 pixels within the map area. When halign is neither left nor
            // center the legend goes to the right, and when valign is neither bottom nor center it
            // goes to the top.
            p.x = l.halign == "left" ? map_area.x + m : l.halign == "center" ? map_area.x + (map_area.w - p.w) / 2
                                                                            : map_area.x + map_area.w - p.w - m;
            p.y = l.valign == "bottom" ? map_area.y + map_area.h - p.h - m
                  : l.valign == "center" ? map_area.y + (map_area.h - p.h) / 2
                                         : map_area.y + m;
            Paint back{style.background, 0.85};
            Paint border{style.legend_border, 1};
            scene.rectangle(p.x, p.y, p.w, p.h, &back, &border);
        } else {
            Paint border{style.legend_border, 1};
            // The 1-pixel border is inset by half a pixel so that its stroke falls within the box.
            scene.rectangle(p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1, nullptr, &border);
        }
        // Clipping to the box hides whatever the clamped size cut off.
        scene.clip(p.x, p.y, p.w, p.h);
        double y = p.y + kPad;
        if (!l.title.empty()) {
            TextShape t;
            t.text = l.title;
            t.font = l.title_text.font;
            t.color = {l.title_text.color, 1};
            t.room = p.title_room;
            // The title is centred over a bar or over several columns. Over a single column it
            // starts at the padding.
            const bool centred = p.scale || p.columns > 1;
            t.justify = centred ? Anchor::Middle : Anchor::Start;
            t.x = centred ? p.x + (p.w - p.title.width) / 2 : p.x + kPad;
            t.y = y;
            scene.add(std::move(t));
            y += p.title.height + 3;
        }
        if (p.scale) {
            const PlotKeys& k = *p.scale;
            const double x0 = p.vertical ? p.x + kPad : p.x + (p.w - p.bar_length) / 2;
            // A vertical bar starts half a label down, so the top tick's label fits inside the
            // box.
            const double y0 = p.vertical ? y + p.label_height / 2 : y;
            // The bar as thin bands of the ramp, low at the left or bottom.
            const int bands = 64;
            // 64 bands, each drawn 0.5 pixel longer than its share so that no seam shows between
            // neighbours. Band i takes the ramp's colour at its middle. A vertical bar puts t = 0
            // at its bottom.
            for (int i = 0; i < bands; ++i) {
                double t0 = static_cast<double>(i) / bands, t1 = static_cast<double>(i + 1) / bands;
                Paint band{ramp_color(k.ramp, (t0 + t1) / 2), 1};
                if (p.vertical)
                    scene.rectangle(x0, y0 + p.bar_length * (1 - t1), kBar, p.bar_length / bands + 0.5, &band, nullptr);
                else
                    scene.rectangle(x0 + p.bar_length * t0, y0, p.bar_length / bands + 0.5, kBar, &band, nullptr);
            }
            Paint edge{style.legend_border, 1};
            if (p.vertical) scene.rectangle(x0, y0, kBar, p.bar_length, nullptr, &edge);
            else scene.rectangle(x0, y0, p.bar_length, kBar, nullptr, &edge);
            std::vector<double> values = ticks(k.low, k.high);
            double step = values.size() > 1 ? values[1] - values[0] : 1;
            for (double v : values) {
                // A tick's place along the bar is its value's fraction of the scale's range. A
                // flat range puts the tick at the middle.
                double t = k.high > k.low ? (v - k.low) / (k.high - k.low) : 0.5;
                TextShape label;
                label.text = tick_text(v, step);
                label.font = l.value_text.font;
                label.color = {l.value_text.color, 1};
                PathShape tick;
                tick.closed = false;
                tick.stroke = true;
                tick.stroke_paint = edge;
                tick.starts = {0};
                if (p.vertical) {
                    double ty = y0 + p.bar_length * (1 - t);
                    tick.points = {x0 + kBar, ty, x0 + kBar + 3, ty};
                    label.x = x0 + kBar + 4;
                    label.y = ty;
                    label.v = Anchor::Middle;
                } else {
                    double tx = x0 + p.bar_length * t;
                    tick.points = {tx, y0 + kBar, tx, y0 + kBar + 3};
                    label.x = tx;
                    label.y = y0 + kBar + 2;
                    label.h = Anchor::Middle;
                }
                scene.add(std::move(tick));
                scene.add(std::move(label));
            }
            scene.unclip();
            continue;
        }
        const double x0 = p.x + kPad;
        for (size_t i = 0; i < p.entries.size(); ++i) {
            const LegendKey& e = p.entries[i];
            // Entries fill rows first: entry 7 in 3 columns goes to column 1 of row 2.
            const size_t column = i % static_cast<size_t>(p.columns);
            const double ex = x0 + p.column_x[column];
            const double ey = y + static_cast<double>(i / static_cast<size_t>(p.columns)) * p.row_height;
            const double cy = ey + p.row_height / 2;
            const Paint color{e.color, e.alpha};
            switch (e.kind) {
                case LegendKey::Kind::Swatch: {
                    // A swatch's edge uses the key's edge colour, or the style's region outline
                    // when the key has none, and is 0.6 pixels wide.
                    Paint edge{e.edge.value_or(style.region_outline), e.edge_alpha};
                    scene.rectangle(ex, cy - kSwatch / 2, kSwatch, kSwatch, &color, &edge, 0.6);
                    break;
                }
                case LegendKey::Kind::Marker:
                case LegendKey::Kind::Circle: {
                    const bool circle = e.kind == LegendKey::Kind::Circle;
                    // A bubble key is a filled circle the full swatch size. A marker key is three
                    // quarters of that size and filled as the plot's markers are. It is outlined
                    // when it is open or has an edge colour, in that edge colour or else its own.
                    Marker m{static_cast<float>(ex + kSwatch / 2), static_cast<float>(cy),
                             static_cast<float>(circle ? kSwatch : kSwatch * 0.75), circle ? Symbol::Circle : e.symbol,
                             circle || e.filled, !(circle || e.filled) || e.edge, color, Paint{e.edge.value_or(e.color), e.edge ? e.edge_alpha : e.alpha}};
                    scene.add(m);
                    break;
                }
                case LegendKey::Kind::Line: {
                    PathShape line;
                    line.closed = false;
                    line.stroke = true;
                    line.stroke_paint = color;
                    line.width = 2;
                    line.dash = e.dash;
                    line.starts = {0};
                    // A line key is 2 pixels wide and 4 pixels longer than a swatch, and uses the
                    // plot's dash pattern.
                    line.points = {ex, cy, ex + kSwatch + 4, cy};
                    scene.add(std::move(line));
                    break;
                }
            }
            TextShape t;
            t.text = e.label;
            t.font = l.value_text.font;
            t.color = {l.value_text.color, 1};
            // The label is cut at its column's label width, as measured in the constructor.
            t.room = {p.column_label[column], TextRoom::Overflow::Cut};
            t.x = ex + kSwatch + kGap;
            t.y = cy;
            t.v = Anchor::Middle;
            scene.add(std::move(t));
        }
        scene.unclip();
    }
}

}  // namespace mh
