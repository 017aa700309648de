// The language's numbers, wherever a program gives one: the statement
// parser's number tokens and the numbers of the host statements (TITLE and
// FOOTNOTE items, OPTIONS values). Decimal digits with an optional point
// (".5" and "5." too) and an optional exponent ("e" or "E", an optional
// sign, digits); a minus in front where the reader allows one. Nothing
// else reads as a number: no "+" in front, no hexadecimal, no "inf" or
// "nan", no blanks.
#pragma once

#include <cstddef>
#include <string_view>

namespace mh {

// Where the plain decimal (digits with an optional point, no exponent) that
// begins at text[pos] ends: `pos` itself when none begins there. The
// seconds of a time literal are one.
size_t decimal_end(std::string_view text, size_t pos = 0);

// Where the unsigned number that begins at text[pos] ends: `pos` itself
// when none begins there. `integer` (when given) tells whether it has
// neither a point nor an exponent. An "e" not followed by digits is not
// part of the number ("2em" is the number 2 and the word "em").
size_t number_end(std::string_view text, size_t pos = 0, bool* integer = nullptr);

// The value of the number text that number_end gave, as written: a finite
// value, or false when it is too large for a double. `text` may begin with
// a minus.
bool number_value(std::string_view text, double& value);

// True when the whole of `text` is one number, with an optional minus in
// front, whose value is finite; its value in `value`.
bool read_number(std::string_view text, double& value);

}  // namespace mh
