// Small text helpers every part of minihost uses.
#pragma once

#include <cstddef>
#include <string>

namespace mh {

// The length of the UTF-8 character at `p` (1 to 4 bytes), or 0 when the
// bytes there are not one (overlong forms, surrogates and code points past
// U+10FFFF are not) or are NUL. Inline: data files are scanned with it.
inline size_t utf8_length(const unsigned char* p, size_t available) {
    const unsigned char c = p[0];
    if (c >= 0x01 && c < 0x80) return 1;
    size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    if (extra == 0 || extra >= available) return 0;
    // The second byte's range narrows for the leads that could spell an
    // overlong form, a surrogate or a code point too large.
    const unsigned char second = p[1];
    const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return 0;
    for (size_t k = 2; k <= extra; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return extra + 1;
}

// `s` with a-z in upper case; other bytes (UTF-8 included) are left as they are.
std::string upper_text(std::string s);

// Reads the quoted text whose opening quote is at text[open]; a doubled
// quote stands for one. Returns the offset of the closing quote, or
// text.size() when there is none.
size_t read_quoted(const std::string& text, size_t open, std::string& out);

// `text` with its control characters (bytes 0 to 31 and 127) shown as
// \n, \r, \t or \xHH, so that it stays on one log line and cannot steer
// a terminal; other bytes, UTF-8 included, are left as they are. With
// `keep_tabs` a tab stays a tab (the program's own layout).
std::string escape_controls(const std::string& text, bool keep_tabs = false);

}  // namespace mh
