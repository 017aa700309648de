// Numbers that stand for data values in the template.
#pragma once

#include <cstdint>

// Writes the shortest text that reads back as the same double: "%g" when
// that is exact, else "%g" with more significant digits, up to 17; plain
// digits in place of an exponent form that is longer. A value
// that is not finite is written with "%g". NUL-terminated in `buffer`
// (`size` bytes, at least 32); answers the length.
int32_t format_exact_number(char* buffer, int32_t size, double value);

// True when the text reads whole as a number in the way a data cell does:
// blanks and tabs around it, an optional sign, digits with an optional
// decimal point, an optional exponent, within the range of a double. The
// empty text and "." are missing values, not numbers.
bool text_is_number(const char* text, int32_t length);

// The same reading, with the number it gives into *value when it is one.
bool text_number(const char* text, int32_t length, double* value);
