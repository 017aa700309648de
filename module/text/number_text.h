// Numbers that stand for data values in the template.
#pragma once

#include <cstdint>

// Writes the shortest text that reads back as the same double: "%g" when
// that is exact, else "%g" with more significant digits, up to 17. A value
// that is not finite is written with "%g". NUL-terminated in `buffer`
// (`size` bytes, at least 32); answers the length.
int32_t format_exact_number(char* buffer, int32_t size, double value);
