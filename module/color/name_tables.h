// The fixed color names: display colors, named colors, the words of the
// color naming scheme and the abbreviations of modifier and hue codes.
#pragma once

#include <cstdint>

#include "color/color_value.h"

// A display color of the host; the named color stands in when the host
// cannot give it. Rows sorted by name.
struct DisplayColor {
    char name[9];            // 8 characters, blank-padded
    uint8_t fallback;        // row of NAMED_COLORS
    int32_t number;          // the host's display-color number
};
constexpr int32_t DISPLAY_COLOR_COUNT = 15;
constexpr int32_t DISPLAY_NAME_WIDTH = 8;
extern const DisplayColor DISPLAY_COLORS[DISPLAY_COLOR_COUNT];

// Rows sorted by name; longer names are kept cut to 7 characters.
struct NamedColor {
    char name[8];            // 7 characters, blank-padded
    uint8_t red, green, blue;
};
constexpr int32_t NAMED_COLOR_COUNT = 43;
constexpr int32_t NAMED_NAME_WIDTH = 7;
extern const NamedColor NAMED_COLORS[NAMED_COLOR_COUNT];

// A word of the naming scheme with its code and its value (lightness,
// saturation, or hue angle in the HLS hue where 0 is blue). Each table is
// tried in its order; the first word that matches wins.
struct ColorWord {
    const char* text;
    int32_t code;
    double value;
};
constexpr int32_t LIGHTNESS_WORD_COUNT = 9;
constexpr int32_t SATURATION_WORD_COUNT = 7;
constexpr int32_t HUE_WORD_COUNT = 7;
extern const ColorWord LIGHTNESS_WORDS[LIGHTNESS_WORD_COUNT];
extern const ColorWord SATURATION_WORDS[SATURATION_WORD_COUNT];
extern const ColorWord HUE_ISH_WORDS[HUE_WORD_COUNT];
extern const ColorWord HUE_WORDS[HUE_WORD_COUNT];

// Codes of the naming scheme that the rules single out.
constexpr int32_t LIGHTNESS_BLACK = 1;
constexpr int32_t LIGHTNESS_WHITE = 7;
constexpr int32_t SATURATION_GRAY = 2;
constexpr int32_t HUE_BLUE = 1;
constexpr int32_t HUE_GREEN = 7;

// Modifier and hue codes of the abbreviations, in matching order (the
// two-letter hue codes come first, so BL, BR and GR win over B and G).
struct AbbrevCode {
    const char* text;
    int32_t code;
};
constexpr int32_t ABBREV_MODIFIER_COUNT = 13;
constexpr int32_t ABBREV_HUE_COUNT = 15;
extern const AbbrevCode ABBREV_MODIFIERS[ABBREV_MODIFIER_COUNT];
extern const AbbrevCode ABBREV_HUES[ABBREV_HUE_COUNT];

// An abbreviation with modifier m and hue codes h1, h2, h3 (0 where absent)
// has the key bytes m * 16 + h1 and h2 * 16 + h3. Rows sorted by the key
// bytes as unsigned numbers.
struct AbbrevColor {
    uint8_t key[2];
    uint8_t red, green, blue;
};
constexpr int32_t ABBREV_COLOR_COUNT = 266;
constexpr int32_t ABBREV_KEY_WIDTH = 2;
extern const AbbrevColor ABBREV_COLORS[ABBREV_COLOR_COUNT];

// Row of the table whose name equals the text as a blank-padded text, or null.
const DisplayColor* find_display_color(const char* text, int64_t length);
const NamedColor* find_named_color(const char* text, int64_t length);

// Model 0 from a row's three bytes.
void load_named_color(const NamedColor* row, ColorValue* value);

// Test 10 of the recognition: reads lightness, saturation, -ish and hue
// words. Turns every "-" and "_" of the working copy into a blank (the
// later tests see that too). When the words make a color, stores it in
// value (model 0) and answers true.
bool match_naming_scheme(char* work, int64_t length, ColorValue* value);

// Test 11: an optional modifier code and up to three hue codes, blanks
// allowed between them. The row of ABBREV_COLORS, or null.
const AbbrevColor* match_abbreviation(const char* work, int64_t length);
