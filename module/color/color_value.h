// Color texts: what the writers put into the template as colors.
// parse_color_spec recognizes a color text and gives its value;
// color_to_cx turns a color text into the template's 8-character code.
#pragma once

#include <cstddef>
#include <cstdint>

// Color models of a ColorValue.
enum COLOR_MODEL : int32_t {
    COLOR_MODEL_RGB = 0,        // red, green, blue, 0 to 1
    COLOR_MODEL_CMY = 1,        // cyan, magenta, yellow, 0 to 1
    COLOR_MODEL_CMYK = 2,       // cyan, magenta, yellow, black, 0 to 1
    COLOR_MODEL_HLS = 3,        // hue in degrees (0 = blue), lightness, saturation
    COLOR_MODEL_HSV = 4,        // hue in degrees (0 = red), saturation, value
    COLOR_MODEL_HSV_ALT = 5,    // as COLOR_MODEL_HSV
    COLOR_MODEL_GRAY = 6,       // gray level 0 to 1, in all three components
    COLOR_MODEL_RGB_BYTES = 7,  // red, green, blue bytes: the first three bytes of component 1
    COLOR_MODEL_RGBA = 8,       // red, green, blue, alpha, 0 to 1
};

// What parse_color_spec recognized in a text.
enum COLOR_FORM : int32_t {
    COLOR_FORM_NONE = 0,           // not a color
    COLOR_FORM_CX = 1,             // CX00FF80
    COLOR_FORM_HLS = 2,            // H0788080
    COLOR_FORM_GRAY = 3,           // GRAY80
    COLOR_FORM_CMYK = 4,           // 00FF8000, CMYK00FF8000, K00FF8000
    COLOR_FORM_HSV = 5,            // V078FFFF
    COLOR_FORM_NAMING_SCHEME = 6,  // VERY LIGHT GRAYISH RED
    COLOR_FORM_DISPLAY = 7,        // DMRED
    COLOR_FORM_NAMED = 8,          // MAROON
    COLOR_FORM_ABBREVIATION = 9,   // VLIG
    COLOR_FORM_HASH = 10,          // #00FF80
    COLOR_FORM_USER = 11,          // a user color of the registry, or _STYLE_
    COLOR_FORM_RGBA = 12,          // RGBA00FF80FF, A00FF80FF
};

// A color in one of the models above. The caller owns it.
struct ColorValue {
    int32_t model;               // +0x00 COLOR_MODEL
    uint32_t reserved_04;
    double black_generation;     // +0x08 no form sets it
    double component[4];         // +0x10
};
static_assert(sizeof(ColorValue) == 48);
static_assert(offsetof(ColorValue, black_generation) == 0x08);
static_assert(offsetof(ColorValue, component) == 0x10);

// The three bytes of a COLOR_MODEL_RGB_BYTES value.
inline uint8_t* color_value_bytes(ColorValue* value) { return reinterpret_cast<uint8_t*>(&value->component[0]); }
inline const uint8_t* color_value_bytes(const ColorValue* value) {
    return reinterpret_cast<const uint8_t*>(&value->component[0]);
}

// Only the first COLOR_TEXT_WIDTH characters of a color text count.
constexpr int32_t COLOR_TEXT_WIDTH = 80;

// Recognizes a color text (length without trailing blanks) and answers its
// COLOR_FORM, 0 when it is no color. When value is given its model field is
// set to COLOR_MODEL_RGB_BYTES, the model every caller uses, and the value
// comes back in that model (a text that is no color gives the gray default).
// Without a value the text is only classified. Every text is remembered in
// the color cache, so a text seen before costs no registry read and no
// allocation. Answers 0 and leaves the value untouched when the cache
// cannot be had or memory runs out.
int32_t parse_color_spec(const char* text, int64_t length, ColorValue* value);

// Upper-cases a text in place in the host's encoding.
void upcase_text(char* text, int64_t length);

// Upper-cases the n characters in place and reads them as a hexadecimal
// number, high digit first.
int32_t hex_to_int(char* text, int32_t n);

// The template's color code: "CX" and the red, green and blue bytes as two
// upper-case hexadecimal digits each; exactly 8 characters, no terminator.
constexpr int32_t CX_CODE_LENGTH = 8;
using cx_color_code = char[CX_CODE_LENGTH];

// Writes the code of a color text (trailing blanks allowed) into out. A text
// that is no color is reported (854/79, quoting the text as given) and gets
// the middle gray "CX808080". Answers 0 in every case.
int32_t color_to_cx(const char* text, int64_t length, char* out);
