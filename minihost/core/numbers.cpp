#include "core/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace mh {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t digits_end(std::string_view text, size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

}  // namespace

size_t decimal_end(std::string_view text, size_t pos) {
    size_t i = digits_end(text, pos);
    if (i < text.size() && text[i] == '.') {
        size_t after = digits_end(text, i + 1);
        // A point alone is no number: it needs a digit before or after it.
        return i == pos && after == i + 1 ? pos : after;
    }
    return i;
}

size_t number_end(std::string_view text, size_t pos, bool* integer) {
    if (integer) *integer = true;
    size_t i = decimal_end(text, pos);
    if (i == pos) return pos;
    if (integer) *integer = text.substr(pos, i - pos).find('.') == std::string_view::npos;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t end = digits_end(text, j);
        if (end > j) {
            i = end;
            if (integer) *integer = false;
        }
    }
    return i;
}

bool number_value(std::string_view text, double& value) {
    // Only a text of the form above comes here, so strtod reads it whole,
    // as a decimal; a value too small for a double becomes 0.
    double v = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool read_number(std::string_view text, double& value) {
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t end = number_end(text, start);
    if (end == start || end != text.size()) return false;
    return number_value(text, value);
}

}  // namespace mh
