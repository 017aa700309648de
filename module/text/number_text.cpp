#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/host_calls.h"

int32_t format_exact_number(char* buffer, int32_t size, double value) {
    // "%g" keeps six significant digits, which would move a bound such as
    // 16879714 below the largest value it has to enclose.
    int32_t length = format_to_buffer(buffer, size, "%g", value);
    if (!std::isfinite(value)) return length;
    for (int32_t digits = 7; digits <= 17 && std::strtod(buffer, nullptr) != value; ++digits)
        length = format_to_buffer(buffer, size, "%.*g", digits, value);
    return length;
}

bool text_is_number(const char* text, int32_t length) {
    double value = 0;
    return text_number(text, length, &value);
}

bool text_number(const char* text, int32_t length, double* value) {
    const char* b = text;
    const char* e = text + (length > 0 ? length : 0);
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    if (b == e || (e - b == 1 && *b == '.')) return false;
    bool negative = *b == '-';
    if (*b == '+' || *b == '-') ++b;
    // A digit or a point first: from_chars alone would also take "inf" and
    // "nan"; it takes no sign and no hexadecimal.
    if (b == e || !((*b >= '0' && *b <= '9') || *b == '.')) return false;
    double read = 0;
    auto r = std::from_chars(b, e, read);
    if (r.ec != std::errc() || r.ptr != e) return false;
    *value = negative ? -read : read;
    return true;
}
