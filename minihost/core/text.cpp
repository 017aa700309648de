/*
 * Small text routines: upper-casing, reading quoted text, cutting at UTF-8 boundaries, placing a
 * byte offset as line and column, checking that a file is UTF-8 without NUL, and escaping what a
 * log line should not show raw. check_text_bytes and text_fault use utf8_length and text_place to
 * turn the first bad byte into a located ERROR line. escape_controls passes multi-byte characters
 * through append_non_ascii with escaped_in_log, so a character is kept whole unless its code point
 * must be shown as an escape.
 */
#include "core/text.h"

namespace mh {

std::string upper_text(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A doubled quote appends one quote and skips both bytes, so for 'it''s' the result is it's and
// the returned offset is that of the last quote.
size_t read_quoted(const std::string& text, size_t open, std::string& out) {
    const char quote = text[open];
    out.clear();
    size_t k = open + 1;
    while (k < text.size()) {
        if (text[k] == quote) {
            if (k + 1 < text.size() && text[k + 1] == quote) {
                out += quote;
                k += 2;
                continue;
            }
            break;
        }
        out += text[k++];
    }
    return k;
}

size_t utf8_prefix(std::string_view text, size_t n) {
    if (n >= text.size()) return text.size();
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

void text_place(std::string_view text, size_t offset, int& line, int& column) {
    line = 1;
    // Columns count from just after a byte-order mark unless the offset lies inside the mark;
    // offset 5 on the first line after a mark gives column 3.
    size_t line_start = offset < byte_order_mark_length(text) ? 0 : byte_order_mark_length(text);
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    column = static_cast<int>(offset - line_start) + 1;
}

namespace {
std::string located_line(const char* level, const std::string& path, int line, int column, const std::string& what) {
    return level + path + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}
}  // namespace

std::string located_error(const std::string& path, int line, int column, const std::string& what) {
    return located_line("ERROR: ", path, line, column, what);
}

std::string located_warning(const std::string& path, int line, int column, const std::string& what) {
    return located_line("WARNING: ", path, line, column, what);
}

bool check_text_bytes(std::string_view text, int& line, int& column, std::string& what) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        // Advances one whole character at a time; utf8_length answers 0 both for NUL and for an
        // invalid sequence, and the first such byte ends the scan.
        if (size_t k = utf8_length(p + i, n - i)) {
            i += k;
            continue;
        }
        what = p[i] == 0 ? "the file holds a NUL byte. Save it as UTF-8 text without NUL bytes."
                         : "the file is not UTF-8 text here. Save it as UTF-8.";
        text_place(text, i, line, column);
        return false;
    }
    return true;
}

std::string text_fault(const std::string& path, std::string_view text) {
    int line, column;
    std::string what;
    if (check_text_bytes(text, line, column, what)) return "";
    return located_error(path, line, column, what);
}

bool invisible_format(unsigned code) {
    struct Range {
        unsigned first, last;
    };
    static constexpr Range kRanges[] = {
        {0x061C, 0x061C},     // ARABIC LETTER MARK
        {0x180E, 0x180E},     // MONGOLIAN VOWEL SEPARATOR
        {0x200B, 0x200F},     // zero-width space, non-joiner and joiner; the left-to-right and right-to-left marks
        {0x202A, 0x202E},     // directional embeddings, pop and overrides
        {0x2060, 0x206F},     // word joiner, invisible operators, directional isolates, the deprecated
                              // shaping and digit controls (U+2065, unassigned, goes with its block)
        {0xFEFF, 0xFEFF},     // zero-width no-break space, the byte-order mark
        {0xFFF9, 0xFFFB},     // interlinear annotation anchor, separator and terminator
        {0x13430, 0x1343F},   // Egyptian hieroglyph format controls
        {0x1BCA0, 0x1BCA3},   // shorthand format controls
        {0x1D173, 0x1D17A},   // musical symbol beams, ties, slurs and phrases
        {0xE0001, 0xE0001},   // LANGUAGE TAG
        {0xE0020, 0xE007F},   // the tag characters
    };
    // Every range lies at or above the first one, so any smaller code, ASCII included, is refused
    // before the loop.
    if (code < kRanges[0].first) return false;
    for (const Range& r : kRanges)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

void append_code_escape(std::string& out, unsigned code) {
    static const char digits[] = "0123456789ABCDEF";
    const int width = code > 0xFFFF ? 8 : 4;
    out += width == 8 ? "\\U" : "\\u";
    // Writes the nibbles from the highest down; for four digits the shifts are 12, 8, 4 and 0.
    for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) out += digits[code >> shift & 15];
}

size_t append_non_ascii(std::string& out, std::string_view text, size_t at, bool (*escaped)(unsigned)) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const size_t k = utf8_length(p, text.size() - at);
    // A zero length means the bytes at `at` form no valid character; nothing is appended, so the
    // caller decides how to show the byte.
    if (!k) return 0;
    const unsigned code = utf8_code(p, k);
    if (escaped(code)) append_code_escape(out, code);
    else out.append(text.substr(at, k));
    return k;
}

namespace {
// What the log shows as a code point rather than as the character.
bool escaped_in_log(unsigned code) { return unicode_control(code) || invisible_format(code); }
}  // namespace

std::string escape_controls(const std::string& text, bool keep_tabs) {
    std::string out;
    out.reserve(text.size());
    auto byte_escape = [&](unsigned char b) {
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // A byte that starts no valid UTF-8 character is shown as \xHH and the scan moves on by
        // one byte, so the next byte is tried as a new start.
        if (b >= 0x80) {
            const size_t k = append_non_ascii(out, text, i, escaped_in_log);
            if (!k) byte_escape(b);
            i += k ? k : 1;
            continue;
        }
        ++i;
        // Printable ASCII 32 to 126 passes through; DEL and the C0 controls go to the switch.
        if (b >= 32 && b != 127) {
            out += static_cast<char>(b);
            continue;
        }
        switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t':
            if (keep_tabs) out += '\t';
            else out += "\\t";
            break;
        // The remaining C0 controls and DEL become \xHH, e.g. byte 27 as \x1B.
        default: byte_escape(b);
        }
    }
    return out;
}

}  // namespace mh
