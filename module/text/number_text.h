// Numbers that stand for data values in the template.
#pragma once

#include <cstdint>

#include "host/host_records.h"

// Writes the shortest text that reads back as the same double: "%g" when
// that is exact, else "%g" with more significant digits, up to 17; plain
// digits in place of an exponent form that is longer. A zero is "0",
// whatever its sign. A value that is not finite is written with "%g".
// NUL-terminated in `buffer` (`size` bytes, at least 32); answers the length.
int32_t format_exact_number(char* buffer, int32_t size, double value);

// Writes the value with "%g", six significant digits at the most; a zero is
// "0", whatever its sign. For bounded values (a size, a share from 0 to 1),
// not for data values. NUL-terminated in `buffer`; answers the length.
int32_t format_six_digit_number(char* buffer, int32_t size, double value);

// The two texts above, written to a template stream.
void write_exact_number(HostObject* stream, double value);
void write_six_digit_number(HostObject* stream, double value);

// The double nearest to count times ten to the power `exponent`, as a
// data cell of that decimal text reads: into *value, false when that lies
// beyond the range of a double (or rounds to zero from a count not 0).
bool decimal_to_double(int64_t count, int32_t exponent, double* value);

// True when the text reads whole as a number in the way a data cell does:
// blanks and tabs around it, an optional sign, digits with an optional
// decimal point, an optional exponent, within the range of a double. The
// empty text and "." are missing values, not numbers.
bool text_is_number(const char* text, int32_t length);

// The same reading, with the number it gives into *value when it is one.
bool text_number(const char* text, int32_t length, double* value);
