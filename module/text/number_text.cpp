#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/host_calls.h"
#include "host/host_objects.h"

namespace {

// Room for any "%.17g" text of a double.
constexpr int32_t NUMBER_TEXT_LIMIT = 32;

// "-0" would read as a number apart from 0 in a bound or a label.
double without_negative_zero(double value) { return value == 0 ? 0.0 : value; }

}  // namespace

int32_t format_exact_number(char* buffer, int32_t size, double value) {
    value = without_negative_zero(value);
    // "%g" keeps six significant digits, which would move a bound such as
    // 16879714 below the largest value it has to enclose.
    int32_t length = format_to_buffer(buffer, size, "%g", value);
    if (!std::isfinite(value)) return length;
    int32_t digits = 6;
    while (digits < 17 && std::strtod(buffer, nullptr) != value)
        length = format_to_buffer(buffer, size, "%.*g", ++digits, value);
    // An exact text with an exponent may still be longer than the plain
    // digits of more precision: 1.00001e+06 for 1000010.
    if (!std::memchr(buffer, 'e', static_cast<size_t>(length))) return length;
    char plain[NUMBER_TEXT_LIMIT];
    while (++digits <= 17) {
        int32_t n = format_to_buffer(plain, sizeof plain, "%.*g", digits, value);
        if (std::memchr(plain, 'e', static_cast<size_t>(n))) continue;
        if (n < length && n < size && std::strtod(plain, nullptr) == value) {
            std::memcpy(buffer, plain, static_cast<size_t>(n) + 1);
            length = n;
        }
        break;
    }
    return length;
}

int32_t format_six_digit_number(char* buffer, int32_t size, double value) {
    return format_to_buffer(buffer, size, "%g", without_negative_zero(value));
}

void write_exact_number(HostObject* stream, double value) {
    char buffer[NUMBER_TEXT_LIMIT];
    write_text(stream, buffer, format_exact_number(buffer, sizeof buffer, value));
}

void write_six_digit_number(HostObject* stream, double value) {
    char buffer[NUMBER_TEXT_LIMIT];
    write_text(stream, buffer, format_six_digit_number(buffer, sizeof buffer, value));
}

bool decimal_to_double(int64_t count, int32_t exponent, double* value) {
    // The decimal text read back is rounded once, correctly; a product with
    // a power of ten is not, where the power itself is no exact double.
    char text[48];  // 20 characters of count, "e" and 11 of exponent
    auto digits = std::to_chars(text, text + 21, count);
    if (digits.ec != std::errc()) return false;
    *digits.ptr = 'e';
    auto power = std::to_chars(digits.ptr + 1, text + sizeof text, exponent);
    if (power.ec != std::errc()) return false;
    const char* end = power.ptr;
    double read = 0;
    auto r = std::from_chars(text, end, read);
    if (r.ec != std::errc() || r.ptr != end) return false;
    *value = read;
    return true;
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
