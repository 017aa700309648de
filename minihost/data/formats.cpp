// Output formats: BEST, w.d (F), COMMA, DOLLAR, PERCENT, E for numbers and
// $, $CHAR, $UPCASE for characters. Numbers are right-aligned in their
// width, characters left-aligned; a number that does not fit shows as
// asterisks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/host.h"
#include "core/operations.h"
#include "core/options.h"
#include "core/text.h"
#include "data/data_set.h"

namespace {

// Ids start at 1, so the 0 that mh_find_format writes before its lookup matches no kFormats entry,
// and by_id returns null for it.
enum FormatId : int32_t { BEST = 1, FIXED, COMMA, DOLLAR, PERCENT, EXPONENT, CHAR_PLAIN, CHAR_KEEP, CHAR_UPCASE };

// One row of kFormats: the id stored by callers, numeric or character type, the width used when a
// format text gives none, and the inclusive width range checked by format_problem, both
// mh_format_*_value functions and format_value_text.
struct FormatDef {
    const char* name;
    FormatId id;
    int32_t type;
    int32_t default_width;
    int32_t min_width;
    int32_t max_width;
};

// Names are the upper-case spellings that by_name compares exactly. E's minimum of 7 keeps
// exponent_text's first precision, width - 7, from going below 0.
const FormatDef kFormats[] = {
    {"BEST", BEST, FORMAT_NUMERIC, 12, 1, 32},
    {"F", FIXED, FORMAT_NUMERIC, 12, 1, 32},
    {"COMMA", COMMA, FORMAT_NUMERIC, 6, 1, 32},
    {"DOLLAR", DOLLAR, FORMAT_NUMERIC, 6, 1, 32},
    {"PERCENT", PERCENT, FORMAT_NUMERIC, 6, 1, 32},
    {"E", EXPONENT, FORMAT_NUMERIC, 12, 7, 32},
    {"$", CHAR_PLAIN, FORMAT_CHARACTER, 8, 1, 32767},
    {"$CHAR", CHAR_KEEP, FORMAT_CHARACTER, 8, 1, 32767},
    {"$UPCASE", CHAR_UPCASE, FORMAT_CHARACTER, 8, 1, 32767},
};

// NAME in upper case; null when minihost does not know it.
const FormatDef* by_name(const std::string& name) {
    // Exact, case-sensitive comparison: callers upper-case the name first, as mh_find_format and
    // format_value_text do.
    for (const FormatDef& f : kFormats)
        if (name == f.name) return &f;
    return nullptr;
}

const FormatDef* by_id(int32_t id) {
    for (const FormatDef& f : kFormats)
        if (f.id == id) return &f;
    return nullptr;
}

std::string printf_text(const char* format, int precision, double value) {
    // Sized for the widest text callers request: %.*f of the largest finite double has 309 integer
    // digits, plus a point and at most 31 decimals. The format must take an int precision followed
    // by a double.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, precision, value);
    return buf;
}

// "1.5e+07" -> "1.5E7", "2e-05" -> "2E-5": the shortest exponent form.
std::string tidy_exponent(std::string s) {
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    bool negative = !exp.empty() && exp[0] == '-';
    // Skips the exponent's sign and leading zeros: "+07" leaves "7". An all-zero exponent such as
    // "+00" leaves nothing and becomes "0", giving "1E0".
    size_t d = exp.find_first_not_of("+-0");
    return mant + "E" + (negative ? "-" : "") + (d == std::string::npos ? "0" : exp.substr(d));
}

// The most precise text of at most `width` characters, or "" when none fits.
std::string best_text(double v, int width) {
    // Zero, negative zero included, is "0", which fits any width because every width is at least
    // 1.
    if (v == 0) return "0";
    double a = std::fabs(v);
    // Whole numbers below 1e15 are tried first without an exponent. One too wide falls through to
    // the loop: 1234567 at width 5 ends as "1.2E6".
    if (a < 1e15 && std::floor(a) == a) {
        std::string s = printf_text("%.*f", 0, v);
        if (static_cast<int>(s.size()) <= width) return s;
    }
    // Significant digits fall from at most 16 until the tidied %g text fits. %g drops trailing
    // zeros, and the cap of 16 keeps 0.1 as "0.1". Example, 123456.7 at width 5: "1.2346E5",
    // "1.235E5" and "1.23E5" are too long, then "1.2E5" fits.
    for (int p = std::min(width, 16); p >= 1; --p) {
        std::string s = tidy_exponent(printf_text("%.*g", p, v));
        if (static_cast<int>(s.size()) <= width) return s;
    }
    // Nothing fits even with one digit, e.g. 1.5e-300 at width 3 ("2E-300"). The caller then fills
    // the field with asterisks.
    return "";
}

// Takes bare digits (fixed_text passes the integer part of |v|) and puts a comma wherever a
// positive multiple of three digits remains: "1234567" gives "1,234,567".
std::string group_thousands(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<size_t>(i)];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

// |v| with d decimals, the integer part grouped by thousands when asked.
std::string fixed_text(double v, int decimals, bool grouped) {
    // Formats the magnitude so that grouping sees only digits; the sign is added back at the end.
    std::string s = printf_text("%.*f", decimals, std::fabs(v));
    size_t dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot);
    // True when rounding left only zeros, so -0.004 with 2 decimals shows "0.00" with no minus
    // sign.
    bool zero = s.find_first_not_of("0.") == std::string::npos;
    return std::string(v < 0 && !zero ? "-" : "") + (grouped ? group_thousands(ip) : ip) + fp;
}

std::string exponent_text(double v, int width) {
    // Precision falls from width - 7 to 0 until the %E text fits. For 123456 at width 12,
    // precision 5 gives "1.23456E+05" (11 characters), which leaves one column for a minus sign.
    for (int p = width - 7; p >= 0; --p) {
        std::string s = printf_text("%.*E", p, v);
        if (static_cast<int>(s.size()) <= width) return s;
    }
    return "";
}

std::string numeric_text(FormatId id, double v, int width, int decimals) {
    // An empty text never fits, so an empty result from a fallback still means nothing fits.
    auto fits = [&](const std::string& s) { return !s.empty() && static_cast<int>(s.size()) <= width; };
    std::string s;
    switch (id) {
    case BEST:
        return best_text(v, width);
    case FIXED:
        s = fixed_text(v, decimals, false);
        return fits(s) ? s : best_text(v, width);
    // Fallbacks step down: grouped, then ungrouped, then BEST at the same width. For 1234567.891
    // at width 8 with 2 decimals, "1,234,567.89" and "1234567.89" are too wide, so BEST gives
    // "1234568".
    case COMMA:
        s = fixed_text(v, decimals, true);
        if (fits(s)) return s;
        s = fixed_text(v, decimals, false);
        return fits(s) ? s : best_text(v, width);
    case DOLLAR: {
        std::string g = fixed_text(v, decimals, true);
        // fixed_text writes '-' only for a value that does not round to zero, and the dollar sign
        // goes after it: -1234.4 with 0 decimals gives "-$1,234".
        bool negative = !g.empty() && g[0] == '-';
        s = negative ? "-$" + g.substr(1) : "$" + g;
        if (fits(s)) return s;
        g = fixed_text(v, decimals, false);
        s = negative ? "-$" + g.substr(1) : "$" + g;
        return fits(s) ? s : best_text(v, width);
    }
    case PERCENT:
        // PERCENT scales by 100 and has no BEST fallback: text that does not fit becomes
        // asterisks.
        s = fixed_text(v * 100, decimals, false) + "%";
        return fits(s) ? s : "";
    case EXPONENT:
        return exponent_text(v, width);
    default:
        return "";
    }
}

}  // namespace

// Case-sensitive: the name must already be in upper case.
bool mh::format_known(const std::string& name) { return by_name(name) != nullptr; }

// Returns "" when there is nothing to report: the name is unknown, the width is 0, or the width is
// in range. Example: COMMA with width 40 gives "the format COMMA40. has a width outside 1 to 32.
// Give a width in that range."
std::string mh::format_problem(const std::string& name, int32_t width) {
    const FormatDef* f = by_name(name);
    if (!f || width == 0 || (width >= f->min_width && width <= f->max_width)) return "";
    return "the format " + name + std::to_string(width) + ". has a width outside " + std::to_string(f->min_width) +
           " to " + std::to_string(f->max_width) + ". Give a width in that range.";
}

extern "C" int32_t mh_find_format(KernelObject*, const char* name, int64_t length, int32_t kind, FormatInfo* info,
                                  int32_t* format_id) {
    // Cleared first, so every failure leaves the id at 0.
    if (format_id) *format_id = 0;
    if (!name || kind != FORMAT_KIND_OUTPUT) return mh::DATA_NOT_FOUND;
    // A negative length means name is NUL-terminated. Otherwise exactly length bytes are taken,
    // and trailing blank or NUL padding is then trimmed.
    std::string n = length < 0 ? std::string(name) : std::string(name, static_cast<size_t>(length));
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const FormatDef* f = by_name(n);
    if (!f) return mh::DATA_NOT_FOUND;
    // The second field is written as 0 for every format.
    if (info) *info = FormatInfo{f->default_width, 0, f->max_width, f->type};
    if (format_id) *format_id = f->id;
    return mh::DATA_OK;
}

extern "C" int32_t mh_format_numeric_value(double value, int32_t width, int32_t decimals, int32_t format_id,
                                           char* field) {
    const FormatDef* f = by_id(format_id);
    // field must hold width bytes; it is blank-filled and not NUL-terminated. The width must lie
    // in the format's range and decimals in 0 to 31.
    if (!f || f->type != FORMAT_NUMERIC || !field || width < f->min_width || width > f->max_width || decimals < 0 ||
        decimals > 31)
        return mh::DATA_BAD_ARGUMENT;
    std::string s;
    if (is_missing_value(value)) {
        // A missing value shows as the MISSING option's character.
        const std::string* missing = mh::Host::current().service<mh::Options>().get("MISSING");
        // Only the first character of MISSING is used; an unset or empty option shows a blank.
        s = missing && !missing->empty() ? missing->substr(0, 1) : " ";
    } else {
        s = numeric_text(static_cast<FormatId>(format_id), value, width, decimals);
        // Text that numeric_text could not fit becomes width asterisks.
        if (s.empty()) s.assign(static_cast<size_t>(width), '*');
    }
    std::memset(field, ' ', static_cast<size_t>(width));
    // Right-aligns the text: every text reaching here is 1 to width characters long, so the offset
    // is never negative.
    std::memcpy(field + (width - static_cast<int32_t>(s.size())), s.data(), s.size());
    return mh::DATA_OK;
}

extern "C" int32_t mh_format_character_value(const char* value, int32_t length, int32_t format_id, char* field,
                                             int32_t width) {
    const FormatDef* f = by_id(format_id);
    if (!f || f->type != FORMAT_CHARACTER || !field || width < f->min_width || width > f->max_width || length < 0 ||
        (!value && length > 0))
        return mh::DATA_BAD_ARGUMENT;
    // Character values are left-aligned, cut at width and blank-padded. For "  ab" at width 3, $
    // gives "ab " and $CHAR gives "  a".
    int32_t start = 0;
    // $ drops leading blanks; $CHAR and $UPCASE keep the value as stored.
    if (format_id == CHAR_PLAIN)
        while (start < length && value[start] == ' ') ++start;
    int32_t n = std::min(length - start, width);
    std::memset(field, ' ', static_cast<size_t>(width));
    if (n > 0) std::memcpy(field, value + start, static_cast<size_t>(n));
    // Upper-casing works on the copied field, so the caller's value is left unchanged.
    if (format_id == CHAR_UPCASE)
        for (int32_t i = 0; i < n; ++i)
            if (field[i] >= 'a' && field[i] <= 'z') field[i] = static_cast<char>(field[i] - 'a' + 'A');
    return mh::DATA_OK;
}

bool mh::format_value_text(const std::string& format, double value, const std::string* text, std::string& out) {
    // NAME, then the width and ".decimals" as a format text writes them.
    std::string u = upper_text(format);
    // The name ends at the first digit or dot. So "$8." is $ at width 8, and "COMMA10.2" is COMMA
    // at width 10 with 2 decimals.
    size_t digits = u.find_first_of("0123456789.");
    const FormatDef* f = by_name(u.substr(0, digits));
    // Character formats need text, and numeric formats need text to be null; a mismatch fails.
    if (!f || (f->type == FORMAT_CHARACTER) != (text != nullptr)) return false;
    int32_t width = f->default_width, decimals = 0;
    if (digits != std::string::npos) {
        const char* p = u.c_str() + digits;
        char* end = nullptr;
        long w = std::strtol(p, &end, 10);
        // A missing width, as in "F.2", keeps the format's default width.
        if (end != p) width = static_cast<int32_t>(w);
        if (*end == '.') {
            p = end + 1;
            long d = std::strtol(p, &end, 10);
            if (end != p) decimals = static_cast<int32_t>(d);
        }
        // Anything left after the numbers, as in "F8.2X", rejects the whole text.
        if (*end != '\0') return false;
    }
    // Checked here too, so the field buffer is only built for widths that the format accepts.
    if (width < f->min_width || width > f->max_width || decimals < 0 || decimals > 31) return false;
    std::string field(static_cast<size_t>(width), ' ');
    int32_t status = text ? mh_format_character_value(text->data(), static_cast<int32_t>(text->size()), f->id,
                                                      field.data(), width)
                          : mh_format_numeric_value(value, width, decimals, f->id, field.data());
    if (status != mh::DATA_OK) return false;
    // Both sides are trimmed, removing the alignment padding. An all-blank field, such as a
    // missing value shown as a blank, yields "".
    size_t first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
    out = first == std::string::npos ? "" : field.substr(first, last - first + 1);
    return true;
}
