/*
 * Holds minihost's fixed style, built once into a StyleTable: its colours, palettes, symbols and
 * text sizes. It also holds the readers that turn template strings into colours, symbols, dash
 * patterns and pixel sizes. Each reader upper-cases its input first, so every name compared below
 * is in upper case. read_color and read_size also resolve element:attribute references through
 * style_text_element and minihost_style, so the table is what a template sees when it names a
 * ramp, a GRAPHDATAn colour or a text element.
 */
#include "picture/style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/text.h"

namespace mh {

namespace {

// Every point, inch and metric conversion in this file goes through this, with 72 points to the
// inch.
constexpr double kPixelsPerInch = 96;

// Fonts in points, as a reader sizes them; the table keeps pixels.
TextElement text_element(double points, bool bold, uint32_t color) {
    TextElement e;
    // 12pt becomes 16px, 9pt 12px, 8pt about 10.67px.
    e.font.size = points * kPixelsPerInch / 72;
    e.font.bold = bold;
    e.color = rgb_color(color);
    return e;
}

// Called only from minihost_style; read_color hands out these exact entries for ramp and
// GRAPHDATAn references.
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

// -1 marks a non-hex character; hex_color then rejects the whole colour.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly six digits, shifted in four bits each: "FF8000" gives 0xFF8000. out is written only on
// success.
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
// The web's colour names with their usual values, sorted, in upper case as
// read_color compares them.
const NamedColor kNames[] = {
    {"ALICEBLUE", 0xF0F8FF}, {"ANTIQUEWHITE", 0xFAEBD7}, {"AQUA", 0x00FFFF}, {"AQUAMARINE", 0x7FFFD4},
    {"AZURE", 0xF0FFFF}, {"BEIGE", 0xF5F5DC}, {"BISQUE", 0xFFE4C4}, {"BLACK", 0x000000},
    {"BLANCHEDALMOND", 0xFFEBCD}, {"BLUE", 0x0000FF}, {"BLUEVIOLET", 0x8A2BE2}, {"BROWN", 0xA52A2A},
    {"BURLYWOOD", 0xDEB887}, {"CADETBLUE", 0x5F9EA0}, {"CHARTREUSE", 0x7FFF00}, {"CHOCOLATE", 0xD2691E},
    {"CORAL", 0xFF7F50}, {"CORNFLOWERBLUE", 0x6495ED}, {"CORNSILK", 0xFFF8DC}, {"CRIMSON", 0xDC143C},
    {"CYAN", 0x00FFFF}, {"DARKBLUE", 0x00008B}, {"DARKCYAN", 0x008B8B}, {"DARKGOLDENROD", 0xB8860B},
    {"DARKGRAY", 0xA9A9A9}, {"DARKGREEN", 0x006400}, {"DARKGREY", 0xA9A9A9}, {"DARKKHAKI", 0xBDB76B},
    {"DARKMAGENTA", 0x8B008B}, {"DARKOLIVEGREEN", 0x556B2F}, {"DARKORANGE", 0xFF8C00}, {"DARKORCHID", 0x9932CC},
    {"DARKRED", 0x8B0000}, {"DARKSALMON", 0xE9967A}, {"DARKSEAGREEN", 0x8FBC8F}, {"DARKSLATEBLUE", 0x483D8B},
    {"DARKSLATEGRAY", 0x2F4F4F}, {"DARKSLATEGREY", 0x2F4F4F}, {"DARKTURQUOISE", 0x00CED1}, {"DARKVIOLET", 0x9400D3},
    {"DEEPPINK", 0xFF1493}, {"DEEPSKYBLUE", 0x00BFFF}, {"DIMGRAY", 0x696969}, {"DIMGREY", 0x696969},
    {"DODGERBLUE", 0x1E90FF}, {"FIREBRICK", 0xB22222}, {"FLORALWHITE", 0xFFFAF0}, {"FORESTGREEN", 0x228B22},
    {"FUCHSIA", 0xFF00FF}, {"GAINSBORO", 0xDCDCDC}, {"GHOSTWHITE", 0xF8F8FF}, {"GOLD", 0xFFD700},
    {"GOLDENROD", 0xDAA520}, {"GRAY", 0x808080}, {"GREEN", 0x008000}, {"GREENYELLOW", 0xADFF2F}, {"GREY", 0x808080},
    {"HONEYDEW", 0xF0FFF0}, {"HOTPINK", 0xFF69B4}, {"INDIANRED", 0xCD5C5C}, {"INDIGO", 0x4B0082},
    {"IVORY", 0xFFFFF0}, {"KHAKI", 0xF0E68C}, {"LAVENDER", 0xE6E6FA}, {"LAVENDERBLUSH", 0xFFF0F5},
    {"LAWNGREEN", 0x7CFC00}, {"LEMONCHIFFON", 0xFFFACD}, {"LIGHTBLUE", 0xADD8E6}, {"LIGHTCORAL", 0xF08080},
    {"LIGHTCYAN", 0xE0FFFF}, {"LIGHTGOLDENRODYELLOW", 0xFAFAD2}, {"LIGHTGRAY", 0xD3D3D3}, {"LIGHTGREEN", 0x90EE90},
    {"LIGHTGREY", 0xD3D3D3}, {"LIGHTPINK", 0xFFB6C1}, {"LIGHTSALMON", 0xFFA07A}, {"LIGHTSEAGREEN", 0x20B2AA},
    {"LIGHTSKYBLUE", 0x87CEFA}, {"LIGHTSLATEGRAY", 0x778899}, {"LIGHTSLATEGREY", 0x778899},
    {"LIGHTSTEELBLUE", 0xB0C4DE}, {"LIGHTYELLOW", 0xFFFFE0}, {"LIME", 0x00FF00}, {"LIMEGREEN", 0x32CD32},
    {"LINEN", 0xFAF0E6}, {"MAGENTA", 0xFF00FF}, {"MAROON", 0x800000}, {"MEDIUMAQUAMARINE", 0x66CDAA},
    {"MEDIUMBLUE", 0x0000CD}, {"MEDIUMORCHID", 0xBA55D3}, {"MEDIUMPURPLE", 0x9370DB}, {"MEDIUMSEAGREEN", 0x3CB371},
    {"MEDIUMSLATEBLUE", 0x7B68EE}, {"MEDIUMSPRINGGREEN", 0x00FA9A}, {"MEDIUMTURQUOISE", 0x48D1CC},
    {"MEDIUMVIOLETRED", 0xC71585}, {"MIDNIGHTBLUE", 0x191970}, {"MINTCREAM", 0xF5FFFA}, {"MISTYROSE", 0xFFE4E1},
    {"MOCCASIN", 0xFFE4B5}, {"NAVAJOWHITE", 0xFFDEAD}, {"NAVY", 0x000080}, {"OLDLACE", 0xFDF5E6},
    {"OLIVE", 0x808000}, {"OLIVEDRAB", 0x6B8E23}, {"ORANGE", 0xFFA500}, {"ORANGERED", 0xFF4500},
    {"ORCHID", 0xDA70D6}, {"PALEGOLDENROD", 0xEEE8AA}, {"PALEGREEN", 0x98FB98}, {"PALETURQUOISE", 0xAFEEEE},
    {"PALEVIOLETRED", 0xDB7093}, {"PAPAYAWHIP", 0xFFEFD5}, {"PEACHPUFF", 0xFFDAB9}, {"PERU", 0xCD853F},
    {"PINK", 0xFFC0CB}, {"PLUM", 0xDDA0DD}, {"POWDERBLUE", 0xB0E0E6}, {"PURPLE", 0x800080},
    {"REBECCAPURPLE", 0x663399}, {"RED", 0xFF0000}, {"ROSYBROWN", 0xBC8F8F}, {"ROYALBLUE", 0x4169E1},
    {"SADDLEBROWN", 0x8B4513}, {"SALMON", 0xFA8072}, {"SANDYBROWN", 0xF4A460}, {"SEAGREEN", 0x2E8B57},
    {"SEASHELL", 0xFFF5EE}, {"SIENNA", 0xA0522D}, {"SILVER", 0xC0C0C0}, {"SKYBLUE", 0x87CEEB},
    {"SLATEBLUE", 0x6A5ACD}, {"SLATEGRAY", 0x708090}, {"SLATEGREY", 0x708090}, {"SNOW", 0xFFFAFA},
    {"SPRINGGREEN", 0x00FF7F}, {"STEELBLUE", 0x4682B4}, {"TAN", 0xD2B48C}, {"TEAL", 0x008080}, {"THISTLE", 0xD8BFD8},
    {"TOMATO", 0xFF6347}, {"TURQUOISE", 0x40E0D0}, {"VIOLET", 0xEE82EE}, {"WHEAT", 0xF5DEB3}, {"WHITE", 0xFFFFFF},
    {"WHITESMOKE", 0xF5F5F5}, {"YELLOW", 0xFFFF00}, {"YELLOWGREEN", 0x9ACD32},
};

}  // namespace

// Splits 0xRRGGBB into channels scaled to 0..1: 0x808080 gives about 0.502 each.
Color rgb_color(uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Color mix_colors(const Color& a, const Color& b, double t) {
    // Clamping t means values outside 0..1 give a or b instead of extrapolating.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color ramp_color(const std::vector<Color>& ramp, double t) {
    if (ramp.empty()) return {};
    // t at or below 0, and NaN, which fails t > 0, give the first colour; a one-colour ramp gives
    // that colour for any t.
    if (ramp.size() == 1 || !(t > 0)) return ramp.front();
    if (t >= 1) return ramp.back();
    // Spreads t over the gaps between colours: three colours and t=0.75 give at=1.5, so i=1 and
    // ramp[1] and ramp[2] are mixed half and half. Since t=1 is handled above, i+1 never passes
    // the end.
    double at = t * static_cast<double>(ramp.size() - 1);
    size_t i = static_cast<size_t>(at);
    return mix_colors(ramp[i], ramp[i + 1], at - static_cast<double>(i));
}

const StyleTable& minihost_style() {
    // Built on the first call and shared afterwards; the language initialises a local static once,
    // even under concurrent first calls.
    static const StyleTable style = make_style();
    return style;
}

bool read_color(const std::string& text, Color& out) {
    const std::string u = upper_text(text);
    // Only lengths 8 and 7 are read as hex, so both prefixes need exactly six digits after them.
    if (u.size() == 8 && u.compare(0, 2, "CX") == 0) return hex_color(u.substr(2), out);
    if (u.size() == 7 && u[0] == '#') return hex_color(u.substr(1), out);
    const StyleTable& s = minihost_style();
    // Text with a colon is always an element:attribute reference and never falls back to the
    // colour names; an unknown pair returns false.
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
            // atoi reads the digits after the ninth character; n must run from 1 to the palette
            // size (12 entries), so GRAPHDATA3:COLOR gives group_colors[2]. COLOR and
            // CONTRASTCOLOR give the same colour.
            int n = std::atoi(element.c_str() + 9);
            if (n >= 1 && n <= static_cast<int>(s.group_colors.size()) &&
                (attribute == "COLOR" || attribute == "CONTRASTCOLOR"))
                return out = s.group_colors[static_cast<size_t>(n - 1)], true;
        } else if (const TextElement* e = style_text_element(element); e && attribute == "COLOR") {
            return out = e->color, true;
        }
        return false;
    }
    // The comparator is name < u, so lower_bound needs kNames sorted in byte order; the equality
    // check then rejects the entry it lands on for an unknown name.
    const auto found = std::lower_bound(std::begin(kNames), std::end(kNames), u,
                                        [](const NamedColor& n, const std::string& v) { return v.compare(n.name) > 0; });
    if (found == std::end(kNames) || u != found->name) return false;
    out = rgb_color(found->rgb);
    return true;
}

bool read_symbol(const std::string& name, Symbol& out, bool& filled) {
    std::string u = upper_text(name);
    // A trailing FILLED is stripped only when something precedes it: CIRCLEFILLED gives Circle
    // with filled true, while FILLED alone matches nothing. filled is set even when false is
    // returned.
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
    // Dashes alternate on and off lengths; an empty vector means a solid line.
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
    // 7 gives {9, 3} and 13 gives {3, 3}; the dash length cycles through 2..13 every twelve
    // numbers.
    return {2.0 + static_cast<double>(n % 12), 3};
}

bool read_size(const std::string& text, double whole, const std::string& bare_unit, double& px) {
    const std::string u = upper_text(text);
    // Only ELEMENT:FONTSIZE is accepted here, giving that element's size in pixels:
    // GRAPHTITLETEXT:FONTSIZE gives 16.
    if (size_t colon = u.find(':'); colon != std::string::npos) {
        const TextElement* e = style_text_element(u.substr(0, colon));
        if (!e || u.substr(colon + 1) != "FONTSIZE") return false;
        px = e->font.size;
        return true;
    }
    const char* begin = u.c_str();
    char* end = nullptr;
    // end marks where the unit begins; text with no number, or an infinite or NaN value, fails.
    double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v)) return false;
    // The unit must follow the number directly: "12 PT" leaves " PT" and fails. A bare number
    // takes bare_unit, so "12" with "pt" gives 16px.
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

// Returns pointers into the single static StyleTable, valid until the program ends;
// GRAPHUNICODETEXT shares GRAPHDATATEXT's entry.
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
