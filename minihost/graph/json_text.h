// Texts of the graph request, written as JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace mh {

// `text` as a JSON string literal, quotes included, that any JSON parser
// reads back as the same characters: the quote and the backslash escaped,
// the control characters (U+0000 to U+001F, U+007F, U+0080 to U+009F) and
// U+2028, U+2029 written as \n, \r, \t, \b, \f or \uHHHH, every other UTF-8
// character as it is. A byte that is not part of a UTF-8 character (a file
// name from a folder that is not named in UTF-8, say) has no JSON form: it
// is written as \uFFFD, the replacement character, and `replaced` is set.
std::string json_string(std::string_view text, bool& replaced);

}  // namespace mh
