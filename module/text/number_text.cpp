#include "text/number_text.h"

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
