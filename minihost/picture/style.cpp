#include "picture/style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/text.h"

namespace mh {

namespace {

constexpr double kPixelsPerInch = 96;

// Fonts in points, as a reader sizes them; the table keeps pixels.
TextElement text_element(double points, bool bold, uint32_t color) {
    TextElement e;
    e.font.size = points * kPixelsPerInch / 72;
    e.font.bold = bold;
    e.color = rgb_color(color);
    return e;
}

StyleTable make_style() {
    StyleTable s;
    s.background = rgb_color(0xFFFFFF);
    s.map_fill = rgb_color(0xF2EFE9);        // a base map's land where no tile is drawn
    s.water = rgb_color(0xAAD3DF);
    s.region_outline = rgb_color(0x6E6E6E);
    s.empty_outline = rgb_color(0x9A9A9A);
    s.plain_region = rgb_color(0xDADAEB);
    s.text = rgb_color(0x222222);
    s.legend_border = rgb_color(0xB0B0B0);
    // Sequential blues and the red-blue diverging scheme, readable in print
    // and by most colour-blind readers.
    s.two_color_ramp = {rgb_color(0xEFF3FF), rgb_color(0x08519C)};
    s.three_color_ramp = {rgb_color(0x2166AC), rgb_color(0xF7F7F7), rgb_color(0xB2182B)};
    // Qualitative: Dark2's eight, then Set1's first four.
    for (uint32_t c : {0x1B9E77u, 0xD95F02u, 0x7570B3u, 0xE7298Au, 0x66A61Eu, 0xE6AB02u, 0xA6761Du, 0x666666u,
                       0xE41A1Cu, 0x377EB8u, 0x4DAF4Au, 0x984EA3u})
        s.group_colors.push_back(rgb_color(c));
    s.group_symbols = {Symbol::Circle, Symbol::Square, Symbol::Triangle, Symbol::Diamond, Symbol::Plus,
                       Symbol::X,      Symbol::Star,   Symbol::TriangleDown, Symbol::Asterisk};
    s.title = text_element(12, true, 0x111111);
    s.footnote = text_element(8, false, 0x333333);
    s.label = text_element(9, false, 0x222222);
    s.value = text_element(8, false, 0x222222);
    s.data_text = text_element(8, false, 0x222222);
    s.legend_title = text_element(9, true, 0x222222);
    return s;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hex_color(const std::string& digits, Color& out) {
    if (digits.size() != 6) return false;
    uint32_t v = 0;
    for (char c : digits) {
        int h = hex_value(c);
        if (h < 0) return false;
        v = v << 4 | static_cast<uint32_t>(h);
    }
    out = rgb_color(v);
    return true;
}

struct NamedColor {
    const char* name;
    uint32_t rgb;
};
const NamedColor kNames[] = {
    {"BLACK", 0x000000}, {"WHITE", 0xFFFFFF}, {"RED", 0xFF0000},    {"GREEN", 0x008000}, {"BLUE", 0x0000FF},
    {"YELLOW", 0xFFFF00}, {"ORANGE", 0xFFA500}, {"PURPLE", 0x800080}, {"GRAY", 0x808080}, {"GREY", 0x808080},
    {"BROWN", 0xA52A2A}, {"PINK", 0xFFC0CB},   {"CYAN", 0x00FFFF},   {"MAGENTA", 0xFF00FF},
};

}  // namespace

Color rgb_color(uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Color mix_colors(const Color& a, const Color& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color ramp_color(const std::vector<Color>& ramp, double t) {
    if (ramp.empty()) return {};
    if (ramp.size() == 1 || !(t > 0)) return ramp.front();
    if (t >= 1) return ramp.back();
    double at = t * static_cast<double>(ramp.size() - 1);
    size_t i = static_cast<size_t>(at);
    return mix_colors(ramp[i], ramp[i + 1], at - static_cast<double>(i));
}

const StyleTable& minihost_style() {
    static const StyleTable style = make_style();
    return style;
}

bool read_color(const std::string& text, Color& out) {
    const std::string u = upper_text(text);
    if (u.size() == 8 && u.compare(0, 2, "CX") == 0) return hex_color(u.substr(2), out);
    if (u.size() == 7 && u[0] == '#') return hex_color(u.substr(1), out);
    const StyleTable& s = minihost_style();
    if (size_t colon = u.find(':'); colon != std::string::npos) {
        const std::string element = u.substr(0, colon), attribute = u.substr(colon + 1);
        if (element == "TWOCOLORRAMP") {
            if (attribute == "STARTCOLOR") return out = s.two_color_ramp[0], true;
            if (attribute == "ENDCOLOR") return out = s.two_color_ramp[1], true;
        } else if (element == "THREECOLORRAMP") {
            if (attribute == "STARTCOLOR") return out = s.three_color_ramp[0], true;
            if (attribute == "NEUTRALCOLOR") return out = s.three_color_ramp[1], true;
            if (attribute == "ENDCOLOR") return out = s.three_color_ramp[2], true;
        } else if (element.compare(0, 9, "GRAPHDATA") == 0 && element.size() > 9) {
            int n = std::atoi(element.c_str() + 9);
            if (n >= 1 && n <= static_cast<int>(s.group_colors.size()) &&
                (attribute == "COLOR" || attribute == "CONTRASTCOLOR"))
                return out = s.group_colors[static_cast<size_t>(n - 1)], true;
        } else if (const TextElement* e = style_text_element(element); e && attribute == "COLOR") {
            return out = e->color, true;
        }
        return false;
    }
    for (const NamedColor& n : kNames)
        if (u == n.name) return out = rgb_color(n.rgb), true;
    return false;
}

bool read_symbol(const std::string& name, Symbol& out, bool& filled) {
    std::string u = upper_text(name);
    filled = u.size() > 6 && u.compare(u.size() - 6, 6, "FILLED") == 0;
    if (filled) u.resize(u.size() - 6);
    static const std::pair<const char*, Symbol> names[] = {
        {"CIRCLE", Symbol::Circle},   {"SQUARE", Symbol::Square}, {"TRIANGLE", Symbol::Triangle},
        {"DIAMOND", Symbol::Diamond}, {"PLUS", Symbol::Plus},     {"X", Symbol::X},
        {"STAR", Symbol::Star},       {"TRIANGLEDOWN", Symbol::TriangleDown}, {"ASTERISK", Symbol::Asterisk},
    };
    for (const auto& [n, s] : names)
        if (u == n) return out = s, true;
    return false;
}

std::vector<double> line_pattern(const std::string& pattern) {
    const std::string u = upper_text(pattern);
    if (u.empty() || u == "1" || u == "SOLID") return {};
    if (u == "SHORTDASH" || u == "2") return {4, 3};
    if (u == "MEDIUMDASH" || u == "4") return {7, 4};
    if (u == "LONGDASH" || u == "5") return {12, 5};
    if (u == "DOT" || u == "34") return {1, 3};
    if (u == "DASHDOTDOT" || u == "15") return {8, 3, 1, 3, 1, 3};
    if (u == "DASH" || u == "MEDIUMDASHDOTDOT" || u == "20") return {6, 3, 1, 3};
    // Any other pattern number: a dash whose length grows with it, so two
    // patterns of one picture look apart.
    int n = std::atoi(u.c_str());
    if (n < 1) return {};
    return {2.0 + static_cast<double>(n % 12), 3};
}

bool read_size(const std::string& text, double whole, const std::string& bare_unit, double& px) {
    const std::string u = upper_text(text);
    if (size_t colon = u.find(':'); colon != std::string::npos) {
        const TextElement* e = style_text_element(u.substr(0, colon));
        if (!e || u.substr(colon + 1) != "FONTSIZE") return false;
        px = e->font.size;
        return true;
    }
    const char* begin = u.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v)) return false;
    std::string unit(end);
    if (unit.empty()) unit = upper_text(bare_unit);
    if (unit == "PX") px = v;
    else if (unit == "PT") px = v * kPixelsPerInch / 72;
    else if (unit == "IN") px = v * kPixelsPerInch;
    else if (unit == "CM") px = v * kPixelsPerInch / 2.54;
    else if (unit == "MM") px = v * kPixelsPerInch / 25.4;
    else if (unit == "PCT" || unit == "%") px = v * whole / 100;
    else return false;
    return true;
}

const TextElement* style_text_element(const std::string& name) {
    const std::string u = upper_text(name);
    const StyleTable& s = minihost_style();
    if (u == "GRAPHTITLETEXT") return &s.title;
    if (u == "GRAPHFOOTNOTETEXT") return &s.footnote;
    if (u == "GRAPHLABELTEXT") return &s.label;
    if (u == "GRAPHVALUETEXT") return &s.value;
    if (u == "GRAPHDATATEXT" || u == "GRAPHUNICODETEXT") return &s.data_text;
    return nullptr;
}

}  // namespace mh
