// Small text helpers every part of minihost uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// The code point of the UTF-8 character of `length` bytes (utf8_length) at `p`.
inline unsigned utf8_code(const unsigned char* p, size_t length) {
    if (length == 1) return p[0];
    unsigned code = p[0] & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) code = code << 6 | (p[k] & 0x3Fu);
    return code;
}

// The longest prefix of `text`, of at most `n` bytes, that does not cut a
// UTF-8 character in two.
size_t utf8_prefix(std::string_view text, size_t n);

// The UTF-8 byte-order mark, which some editors write at the start of a
// file; a reader of text skips it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline size_t byte_order_mark_length(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

// The line and column (from 1, in bytes) of the byte at `offset` of a file's
// text; a byte-order mark does not count as part of the first line.
void text_place(std::string_view text, size_t offset, int& line, int& column);

// "ERROR: PATH, line L, column C: WHAT": every fault found at a place in a
// file's text is reported in this form.
std::string located_error(const std::string& path, int line, int column, const std::string& what);
// The same place with "WARNING: ", for what the file is read with all the same.
std::string located_warning(const std::string& path, int line, int column, const std::string& what);

// Checks that a text is UTF-8 without NUL bytes; on a fault sets the line
// and column of the offending byte.
bool check_text_bytes(std::string_view text, int& line, int& column, std::string& what);

// The located ERROR line of the first byte of `text` that is not UTF-8 or is
// NUL, or "" when there is none: such a fault is reported before any other.
std::string text_fault(const std::string& path, std::string_view text);

// The C1 controls and the line and paragraph separators: characters that
// break a line, or steer a terminal, for a reader that takes them as such.
inline bool unicode_control(unsigned code) { return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029; }

// The format characters that a terminal draws as nothing while they
// reorder, join or hide the text around them, so that a line does not read
// as it is: the directional marks, embeddings, overrides and isolates, the
// zero-width spaces and joiners, the invisible operators, U+FEFF and the
// other characters of Unicode's category Cf that have no mark of their own
// (listed with their ranges in text.cpp). Left out are the Cf characters
// that are drawn: U+00AD SOFT HYPHEN, drawn as a hyphen, and the signs that
// span the digits after them (U+0600 to U+0605, U+06DD, U+070F, U+0890,
// U+0891, U+08E2, U+110BD, U+110CD).
bool invisible_format(unsigned code);

// `s` with a-z in upper case; other bytes (UTF-8 included) are left as they are.
std::string upper_text(std::string s);

// Reads the quoted text whose opening quote is at text[open]; a doubled
// quote stands for one. Returns the offset of the closing quote, or
// text.size() when there is none.
size_t read_quoted(const std::string& text, size_t open, std::string& out);

// Appends \uHHHH for a code point up to U+FFFF, \UHHHHHHHH for one above
// (which only the log shows: JSON escapes none of them).
void append_code_escape(std::string& out, unsigned code);

// Appends the character at text[at], a byte of 0x80 or more: as \uHHHH when
// `escaped` says so of its code point, else as it is. Returns its length, or
// 0 (appending nothing) when the byte is no part of a UTF-8 character.
size_t append_non_ascii(std::string& out, std::string_view text, size_t at, bool (*escaped)(unsigned) = unicode_control);

// `text` with its control characters shown as escapes, so that it stays on
// one log line for any reader and shows a terminal what it holds: bytes 0
// to 31 and 127 as \n, \r, \t or \xHH; the C1 controls U+0080 to U+009F,
// the line and paragraph separators U+2028 and U+2029 and the invisible
// format characters (invisible_format: U+202E, U+FEFF, ...) as \uHHHH
// (\u0085); a byte that is not part of a UTF-8 character as \xHH. Other
// characters are left as they are. With `keep_tabs` a tab stays a tab (the
// program's own layout).
std::string escape_controls(const std::string& text, bool keep_tabs = false);

}  // namespace mh
