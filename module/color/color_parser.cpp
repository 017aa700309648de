// The color parser: from a color text to a form and a value.
#include "color/color_parser.h"

#include <cstring>

#include "color/color_cache.h"
#include "color/color_models.h"
#include "color/name_tables.h"
#include "host/host_calls.h"
#include "text/text_primitives.h"

namespace {

// The value of a text that is no color.
constexpr double GRAY_DEFAULT = 0.411764;
// hex_to_int reads a digit as its position in this string, so only upper-case digits are found;
// any other character, and the terminator that strchr also matches, counts as 0.
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

bool is_hex(char c) {
    // The cast to uint8_t keeps bytes above 127 from indexing the host's class table with a
    // negative number.
    return (g_host_context->char_class_table[static_cast<uint8_t>(c)] & CHAR_CLASS_HEX) != 0;
}

bool all_hex(const char* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (!is_hex(p[i])) return false;
    return true;
}

bool starts_with(const char* work, const char* prefix) {
    // Compares strlen(prefix) bytes whatever the text length; work is the 80-character working
    // copy, so the longest prefix used here, seven characters, stays inside it.
    return std::memcmp(work, prefix, std::strlen(prefix)) == 0;
}

// Two hexadecimal digits at 1-based position `at`, as a fraction of 255.
double pair_at(char* work, int at) { return hex_to_int(work + at - 1, 2) / 255.0; }

// Zeroing the whole value first leaves component 3 and black_generation at 0.
void set_rgb(ColorValue* v, double r, double g, double b) {
    *v = ColorValue{};
    v->model = COLOR_MODEL_RGB;
    v->component[0] = r;
    v->component[1] = g;
    v->component[2] = b;
}

void set_gray_default(ColorValue* v) { set_rgb(v, GRAY_DEFAULT, GRAY_DEFAULT, GRAY_DEFAULT); }

int32_t not_a_color(ColorValue* v) {
    set_gray_default(v);
    return COLOR_FORM_NONE;
}

// Four pairs after the prefix, for CMYK and RGBA codes.
void four_pairs(char* work, int prefix, int32_t model, ColorValue* v) {
    *v = ColorValue{};
    v->model = model;
    // Pair c starts at 1-based position prefix + 1 + 2c: for "CMYK00FF8000" (prefix 4) the pairs
    // are 00, FF, 80 and 00, giving 0, 1, about 0.502 and 0.
    for (int c = 0; c < 4; ++c) v->component[c] = pair_at(work, prefix + 1 + 2 * c);
}

// Hue of an "H" or "V" code: characters 2 to 4 as one number.
double code_hue(char* work) { return hex_to_int(work + 1, 3) % 360; }

}  // namespace

void upcase_text(char* text, int64_t length) {
    // A multibyte encoding goes through uppercase_in_place; otherwise each byte is mapped through
    // the host's single-byte upper-case table.
    if (g_host_context->encoding && g_host_context->encoding->multibyte) {
        uppercase_in_place(text, length);
        return;
    }
    const uint8_t* upper = g_host_context->upper_case_table;
    for (int64_t i = 0; i < length; ++i) text[i] = static_cast<char>(upper[static_cast<uint8_t>(text[i])]);
}

int32_t hex_to_int(char* text, int32_t n) {
    // The digits are upper-cased in the caller's buffer, so the text itself changes. For example,
    // "ff" becomes "FF" and gives 15 * 16 + 15 = 255.
    uppercase_in_place(text, n);
    int32_t value = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char* d = std::strchr(HEX_DIGITS, text[i]);
        value = value * 16 + (d && *d ? static_cast<int32_t>(d - HEX_DIGITS) : 0);
    }
    return value;
}

// The tests run in a fixed order and the first that matches decides, so eight plain hex digits are
// always CMYK, and a V code is tried only after every name and abbreviation test has failed.
int32_t recognize_color(char* work, int64_t length, ColorValue* v, char* canonical_code) {
    const int64_t L = length;
    // "Long": of the first 16 characters, more than 8 remain without trailing blanks.
    const bool is_long = trimmed_length(work, 16) > 8;

    if (L == 8 && all_hex(work, 8)) {
        four_pairs(work, 0, COLOR_MODEL_CMYK, v);
        return COLOR_FORM_CMYK;
    }
    if (is_long && (starts_with(work, "CMYK") || (work[0] == 'K' && all_hex(work + 1, 8)))) {
        int prefix = starts_with(work, "CMYK") ? 4 : 1;
        if (L > 16 || L - prefix < 8 || !all_hex(work + prefix, L - prefix)) return not_a_color(v);
        four_pairs(work, prefix, COLOR_MODEL_CMYK, v);
        return COLOR_FORM_CMYK;
    }
    if (L > 8 && is_long && (starts_with(work, "RGBA") || (work[0] == 'A' && all_hex(work + 1, 8)))) {
        int prefix = starts_with(work, "RGBA") ? 4 : 1;
        if (L - prefix != 8 || !all_hex(work + prefix, 8)) return not_a_color(v);
        four_pairs(work, prefix, COLOR_MODEL_RGBA, v);
        std::memcpy(canonical_code, work, 16);
        return COLOR_FORM_RGBA;
    }
    if (L == 8 && starts_with(work, "CX")) {
        if (!all_hex(work + 2, 6)) return not_a_color(v);
        set_rgb(v, pair_at(work, 3), pair_at(work, 5), pair_at(work, 7));
        std::memcpy(canonical_code, work, 8);
        std::memset(canonical_code + 8, ' ', 8);
        return COLOR_FORM_CX;
    }
    // The hue is characters 2 to 4 as one hex number modulo 360, followed by two pairs: "H0788080"
    // gives hue 0x078 = 120, and lightness and saturation of 128/255, about 0.502.
    if (L == 8 && work[0] == 'H') {
        if (!all_hex(work + 1, 7)) return not_a_color(v);
        *v = ColorValue{};
        v->model = COLOR_MODEL_HLS;
        v->component[0] = code_hue(work);
        v->component[1] = pair_at(work, 5);
        v->component[2] = pair_at(work, 7);
        return COLOR_FORM_HLS;
    }
    if (L == 7 && work[0] == '#') {
        if (!all_hex(work + 1, 6)) return not_a_color(v);
        set_rgb(v, pair_at(work, 2), pair_at(work, 4), pair_at(work, 6));
        return COLOR_FORM_HASH;
    }
    // A blank at index 4 sends "GRAY " on to the name tables, and the -ISH words are left for the
    // naming scheme; "GRAY80" gives the level 0x80/255, about 0.502.
    if (L >= 6 && work[4] != ' ' && (starts_with(work, "GRAY") || starts_with(work, "GREY")) &&
        !starts_with(work, "GRAYISH") && !starts_with(work, "GREYISH")) {
        if (!is_hex(work[4]) || !is_hex(work[5])) return not_a_color(v);
        double level = pair_at(work, 5);
        *v = ColorValue{};
        v->model = COLOR_MODEL_GRAY;
        v->component[0] = v->component[1] = v->component[2] = level;
        return COLOR_FORM_GRAY;
    }
    if (const DisplayColor* d = find_display_color(work, L)) {
        *v = ColorValue{};
        load_display_color(d, v);
        return COLOR_FORM_DISPLAY;
    }
    if (const NamedColor* n = find_named_color(work, L < NAMED_NAME_WIDTH ? L : NAMED_NAME_WIDTH)) {
        *v = ColorValue{};
        load_named_color(n, v);
        return COLOR_FORM_NAMED;
    }
    // The scheme test turns '-' and '_' in work into blanks, so the abbreviation and V-code tests
    // after it see the changed text.
    ColorValue scheme{};
    if (match_naming_scheme(work, L, &scheme)) {
        *v = scheme;
        return COLOR_FORM_NAMING_SCHEME;
    }
    if (const AbbrevColor* a = match_abbreviation(work, L)) {
        set_rgb(v, a->red / 255.0, a->green / 255.0, a->blue / 255.0);
        return COLOR_FORM_ABBREVIATION;
    }
    if (L == 8 && work[0] == 'V' && all_hex(work + 1, 7)) {
        *v = ColorValue{};
        v->model = COLOR_MODEL_HSV;
        v->component[0] = code_hue(work);
        v->component[1] = pair_at(work, 5);
        v->component[2] = pair_at(work, 7);
        return COLOR_FORM_HSV;
    }
    return not_a_color(v);
}

int32_t parse_color_spec(const char* text, int64_t length, ColorValue* value) {
    // A null text or a negative length counts as empty, and anything past 80 characters is cut: a
    // length of 100 becomes 80.
    int64_t L = !text || length < 0 ? 0 : (length > COLOR_TEXT_WIDTH ? COLOR_TEXT_WIDTH : length);
    char work[COLOR_TEXT_WIDTH];
    copy_padded(text, static_cast<int32_t>(L), work, COLOR_TEXT_WIDTH);
    upcase_text(work, L);

    KernelObject* owner = nullptr;
    ColorCacheEntry* head = get_color_cache(&owner);
    if (!head) return COLOR_FORM_NONE;

    ColorCacheEntry* entry = find_cache_entry(head, text, L, work);
    if (entry) {
        if (entry->form == COLOR_FORM_NONE) {
            // Only the form is taken again; the cached value stays.
            ColorValue scratch{};
            char code[CANONICAL_CODE_WIDTH];
            // scratch and code take what recognize_color writes and are then dropped; work still
            // holds the upper-cased copy.
            entry->form = recognize_color(work, L, &scratch, code);
        }
    } else {
        entry = new_cache_entry(head, owner, text, L, work);
        if (!entry) return COLOR_FORM_NONE;
    }
    // The bytes come from the entry's stored value, on a cache hit as well as for a new entry.
    if (value) convert_to_rgb_bytes(&entry->value, value);
    update_cache_head(head, entry);
    return entry->form;
}
