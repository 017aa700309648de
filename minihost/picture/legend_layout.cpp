#include "picture/legend_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mh {

namespace {

constexpr double kSwatch = 12, kGap = 5, kPad = 6, kBar = 12;

enum class Side { Bottom, Top, Left, Right, Inside };

// Tick values at a round step over [low, high].
std::vector<double> ticks(double low, double high) {
    std::vector<double> out;
    if (!std::isfinite(low) || !std::isfinite(high)) return out;
    if (!(high > low)) {
        out.push_back(low);
        return out;
    }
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
    if (!std::isfinite(raw) || out.empty()) out.assign({low, high});
    return out;
}

// A tick's text: thousands grouped, no more decimals than the step needs.
std::string tick_text(double v, double step) {
    char buf[64];
    int decimals = step >= 1 || step <= 0 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::abs(v) < 1e-12 ? 0.0 : v);
    std::string s = buf, out;
    size_t dot = s.find('.'), digits_end = dot == std::string::npos ? s.size() : dot;
    size_t start = s[0] == '-' ? 1 : 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > start && i < digits_end && (digits_end - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out;
}

}  // namespace

struct LegendLayout::Placed {
    const LegendDescription* legend;
    Side side = Side::Bottom;
    double w = 0, h = 0, x = 0, y = 0;
    TextExtent title;
    // A discrete legend's entries in columns, or a colour bar.
    std::vector<LegendKey> entries;
    int columns = 1;
    double column_width = 0, row_height = 0;
    const PlotKeys* scale = nullptr;
    bool vertical = false;
    double bar_length = 0, label_height = 0, label_width = 0;
};

LegendLayout::LegendLayout(const GraphDescription& graph, const MapLayout& map, TextMeasure& measure, Box& frame)
    : measure_(measure) {
    for (const LegendDescription& l : graph.legends) {
        Placed p;
        p.legend = &l;
        const bool vertical_place = (l.halign == "left" || l.halign == "right") && l.valign.empty();
        p.side = l.inside                  ? Side::Inside
                 : vertical_place          ? (l.halign == "left" ? Side::Left : Side::Right)
                 : l.valign == "top"       ? Side::Top
                                           : Side::Bottom;
        p.vertical = l.orient == "vertical" || (l.orient.empty() && (p.side == Side::Left || p.side == Side::Right));
        p.title = l.title.empty() ? TextExtent{} : measure.measure(l.title, l.title_text.font);
        const double title_h = l.title.empty() ? 0 : p.title.height + 3;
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
            std::vector<double> values = ticks(p.scale->low, p.scale->high);
            double step = values.size() > 1 ? values[1] - values[0] : 1;
            for (double v : values) {
                TextExtent e = measure.measure(tick_text(v, step), l.value_text.font);
                p.label_width = std::max(p.label_width, e.width);
                p.label_height = std::max(p.label_height, e.height);
            }
            if (p.vertical) {
                p.bar_length = std::clamp(frame.h * 0.55, 40.0, 320.0);
                p.w = kPad * 2 + std::max(p.title.width, kBar + 4 + p.label_width);
                p.h = kPad * 2 + title_h + p.bar_length + p.label_height;
            } else {
                p.bar_length = std::clamp(frame.w * 0.45, 60.0, 360.0);
                p.w = kPad * 2 + std::max(p.title.width, p.bar_length + p.label_width);
                p.h = kPad * 2 + title_h + kBar + 2 + p.label_height;
            }
        } else if (!p.entries.empty()) {
            double widest = 0;
            for (const LegendKey& k : p.entries) {
                TextExtent e = measure.measure(k.label, l.value_text.font);
                widest = std::max(widest, e.width);
                p.row_height = std::max(p.row_height, std::max(kSwatch, e.height) + 4);
            }
            p.column_width = kSwatch + kGap + widest + 12;
            const int n = static_cast<int>(p.entries.size());
            int fit = p.vertical ? 1 : std::max(1, static_cast<int>((frame.w - 2 * kPad) / p.column_width));
            p.columns = std::clamp(l.across > 0 ? l.across : fit, 1, n);
            int rows = (n + p.columns - 1) / p.columns;
            p.w = kPad * 2 + std::max(p.title.width, p.columns * p.column_width - 12);
            p.h = kPad * 2 + title_h + rows * p.row_height;
        } else {
            continue;
        }
        p.w = std::min(p.w, frame.w);
        // Outside legends take their room from the frame's side.
        const double gap = 4;
        auto across = [&](double x0, double width) {
            return l.halign == "left" ? x0 : l.halign == "right" ? x0 + width - p.w : x0 + (width - p.w) / 2;
        };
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
    for (Placed p : placed_) {
        const LegendDescription& l = *p.legend;
        if (p.side == Side::Inside) {
            const double m = 6;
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
            scene.rectangle(p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1, nullptr, &border);
        }
        double y = p.y + kPad;
        if (!l.title.empty()) {
            TextShape t;
            t.text = l.title;
            t.font = l.title_text.font;
            t.color = {l.title_text.color, 1};
            t.x = p.scale || p.columns > 1 ? p.x + (p.w - p.title.width) / 2 : p.x + kPad;
            t.y = y;
            scene.add(std::move(t));
            y += p.title.height + 3;
        }
        if (p.scale) {
            const PlotKeys& k = *p.scale;
            const double x0 = p.vertical ? p.x + kPad : p.x + (p.w - p.bar_length) / 2;
            const double y0 = p.vertical ? y + p.label_height / 2 : y;
            // The bar as thin bands of the ramp, low at the left or bottom.
            const int bands = 64;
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
            continue;
        }
        const double x0 = p.x + kPad;
        for (size_t i = 0; i < p.entries.size(); ++i) {
            const LegendKey& e = p.entries[i];
            const double ex = x0 + static_cast<double>(i % static_cast<size_t>(p.columns)) * p.column_width;
            const double ey = y + static_cast<double>(i / static_cast<size_t>(p.columns)) * p.row_height;
            const double cy = ey + p.row_height / 2;
            const Paint color{e.color, e.alpha};
            switch (e.kind) {
                case LegendKey::Kind::Swatch: {
                    Paint edge{e.edge.value_or(style.region_outline), e.edge_alpha};
                    scene.rectangle(ex, cy - kSwatch / 2, kSwatch, kSwatch, &color, &edge, 0.6);
                    break;
                }
                case LegendKey::Kind::Marker:
                case LegendKey::Kind::Circle: {
                    const bool circle = e.kind == LegendKey::Kind::Circle;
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
                    line.points = {ex, cy, ex + kSwatch + 4, cy};
                    scene.add(std::move(line));
                    break;
                }
            }
            TextShape t;
            t.text = e.label;
            t.font = l.value_text.font;
            t.color = {l.value_text.color, 1};
            t.x = ex + kSwatch + kGap;
            t.y = cy;
            t.v = Anchor::Middle;
            scene.add(std::move(t));
        }
    }
}

}  // namespace mh
