/*
 * Implements small text and field helpers; each works only on its arguments and, apart from the
 * host tables read by texts_equal_nocase, on no shared state. The scanning ones test eight bytes
 * per step with the word_scan helpers and then finish byte by byte. Since those helpers are exact
 * per byte, they stop at the same position a plain loop would. compare_padded also supplies the
 * ordering for find_in_name_table's bisection, and justify_text is justify_field answering only
 * the length.
 */
#include "text/text_primitives.h"

#include <cstdarg>
#include <cstring>

#include "host/host_calls.h"
#include "text/word_scan.h"

int64_t trimmed_length(const char* text, int64_t length) {
    if (!text || length <= 0) return 0;
    // Whole blank words are dropped from the end first, then single blanks; for "AB" followed by
    // ten blanks (length 12), bytes 4 to 11 go as one word, leaving n = 4, and two single steps
    // then give 2.
    int64_t n = length;
    while (n >= 8 && load_word(text + n - 8) == BLANK_WORD) n -= 8;
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

int64_t compare_padded(const char* a, int64_t a_length, const char* b, int64_t b_length) {
    if (!a || a_length < 0) a_length = 0;
    if (!b || b_length < 0) b_length = 0;
    int64_t n = a_length < b_length ? a_length : b_length;
    int64_t i = 0;
    while (i + 8 <= n && load_word(a + i) == load_word(b + i)) i += 8;
    for (; i < n; ++i) {
        auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        // The position is 1-based so that a difference at byte 0 is still nonzero: "ab" against
        // "ac" gives -2.
        if (x != y) return x < y ? -(i + 1) : i + 1;
    }
    if (a_length == b_length) return 0;
    // The longer text's rest is compared with the blanks that extend the other.
    const char* rest = a_length > b_length ? a : b;
    int64_t rest_length = a_length > b_length ? a_length : b_length;
    int64_t sign = a_length > b_length ? 1 : -1;
    while (i + 8 <= rest_length && load_word(rest + i) == BLANK_WORD) i += 8;
    for (; i < rest_length; ++i) {
        auto c = static_cast<uint8_t>(rest[i]);
        // A byte below the blank makes the longer text the lower one, so the sign flips: "a\t"
        // against "a" gives -2.
        if (c != ' ') return c < ' ' ? -sign * (i + 1) : sign * (i + 1);
    }
    return 0;
}

int64_t verify_chars(const char* text, int64_t length, const char* set, int64_t set_length) {
    if (!text || length <= 0) return -1;
    if (!set || set_length <= 0) return 0;
    // A 256-entry table indexed by the unsigned byte makes each membership test one lookup.
    bool in_set[256] = {};
    for (int64_t i = 0; i < set_length; ++i) in_set[static_cast<uint8_t>(set[i])] = true;
    for (int64_t i = 0; i < length; ++i)
        if (!in_set[static_cast<uint8_t>(text[i])]) return i;
    return -1;
}

int32_t find_char(const char* text, int32_t length, char byte) {
    if (!text || length <= 0) return -1;
    const void* hit = std::memchr(text, static_cast<uint8_t>(byte), static_cast<size_t>(length));
    return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - text) : -1;
}

int32_t find_text(const char* text, int32_t length, const char* pattern, int32_t pattern_length) {
    if (!pattern) pattern_length = 0;
    if (pattern_length < 0) pattern_length = safe_strlen(pattern);
    if (pattern_length == 0) return 0;
    if (!text || length <= 0 || pattern_length > length) return -1;
    const int32_t last = length - pattern_length;
    for (int32_t i = 0; i <= last;) {
        // memchr looks for the pattern's first byte only among start positions up to last, so
        // memcmp never reads past the text.
        const void* hit = std::memchr(text + i, static_cast<uint8_t>(pattern[0]), static_cast<size_t>(last - i + 1));
        if (!hit) return -1;
        i = static_cast<int32_t>(static_cast<const char*>(hit) - text);
        if (std::memcmp(text + i, pattern, static_cast<size_t>(pattern_length)) == 0) return i;
        ++i;
    }
    return -1;
}

int32_t texts_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length) {
    if (a_length != b_length) return 0;
    // The lengths are equal here, so two texts of length 0 or less count as equal.
    if (a_length <= 0) return 1;
    const EncodingRecord* encoding = g_host_context->encoding;
    if (encoding && encoding->multibyte) return equal_ignore_case_multibyte(a, a_length, b, b_length) ? 1 : 0;
    const uint8_t* upper = g_host_context->upper_case_table;
    for (int32_t i = 0; i < a_length; ++i)
        if (upper[static_cast<uint8_t>(a[i])] != upper[static_cast<uint8_t>(b[i])]) return 0;
    return 1;
}

void justify_field(char* field, int32_t width, char mode, int32_t* out_length, int32_t* out_offset) {
    int32_t start = 0;
    while (start < width && field[start] == ' ') ++start;
    if (width <= 0 || start == width) {
        if (out_length) *out_length = 0;
        if (out_offset) *out_offset = 0;
        return;
    }
    int32_t end = width;
    while (field[end - 1] == ' ') --end;
    const int32_t n = end - start;
    int32_t target;
    switch (mode) {
        case 'L': case 'l': target = 0; break;
        case 'R': case 'r': target = width - n; break;
        // For width 10 and 3 content bytes, (10 + 3 + 1) / 2 = 7 and the target is 3, leaving 3
        // blanks before and 4 after.
        case 'C': case 'c': target = width - (width + n + 1) / 2; break;
        default: target = start; break;
    }
    if (target != start) {
        std::memmove(field + target, field + start, static_cast<size_t>(n));
        // Blank what the content left and the new place does not cover.
        if (target < start) {
            // Moving left, only the bytes from the later of the new end and the old start up to
            // the old end still hold old content.
            int32_t from = target + n > start ? target + n : start;
            std::memset(field + from, ' ', static_cast<size_t>(end - from));
        } else {
            int32_t to = target < end ? target : end;
            std::memset(field + start, ' ', static_cast<size_t>(to - start));
        }
    }
    if (out_length) *out_length = n;
    if (out_offset) *out_offset = target;
}

int32_t justify_text(char* field, int32_t width, char mode) {
    int32_t n = 0;
    justify_field(field, width, mode, &n, nullptr);
    return n;
}

void replace_char(char* buffer, int32_t length, char new_byte, char old_byte) {
    if (!buffer || length <= 0) return;
    const uint64_t old_word = repeat_byte(static_cast<uint8_t>(old_byte));
    const uint64_t new_word = repeat_byte(static_cast<uint8_t>(new_byte));
    int32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        for (int half = 0; half < 16; half += 8) {
            uint64_t w = load_word(buffer + i + half);
            // byte_mask turns each match marker into a whole 0xFF byte, so only the matching bytes
            // take new_byte's value.
            uint64_t hits = byte_mask(zero_bytes(w ^ old_word));
            if (hits) store_word(buffer + i + half, (w & ~hits) | (new_word & hits));
        }
    }
    for (; i < length; ++i)
        if (buffer[i] == old_byte) buffer[i] = new_byte;
}

int32_t join_fields(char* field, int32_t width, int32_t separator, int32_t count, ...) {
    // A negative width keeps one byte back for the NUL: width -5 gives room 4.
    int64_t room = width >= 0 ? width : -static_cast<int64_t>(width) - 1;
    int64_t written = 0;
    va_list pieces;
    va_start(pieces, count);
    for (int32_t i = 0; i < count && room > 0; ++i) {
        const char* text = va_arg(pieces, const char*);
        // The length travels as int, so it is read as int and widened.
        int64_t length = va_arg(pieces, int);
        if (i > 0 && separator >= 0) {
            field[written++] = static_cast<char>(separator);
            // A separator that fills the room ends the loop before any of the next piece is
            // copied.
            if (--room == 0) break;
        }
        if (length > room) length = room;
        if (length > 0) {
            std::memcpy(field + written, text, static_cast<size_t>(length));
            written += length;
            room -= length;
        }
    }
    va_end(pieces);
    if (width < 0)
        field[written] = '\0';
    else if (room > 0)
        std::memset(field + written, ' ', static_cast<size_t>(room));
    return static_cast<int32_t>(written);
}

void copy_padded(const char* source, int32_t source_length, char* field, int32_t width) {
    if (width <= 0) return;
    int32_t n = source && source_length > 0 ? min_int(source_length, width) : 0;
    // memmove lets the source and the field overlap.
    if (n > 0) std::memmove(field, source, static_cast<size_t>(n));
    std::memset(field + n, ' ', static_cast<size_t>(width - n));
}

int32_t all_chars_equal(char value, const char* buffer, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (buffer[i] != value) return 0;
    return 1;
}

int32_t format_int(int32_t value, char* out) {
    char digits[10];
    int count = 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int32_t n = 0;
    if (value < 0) out[n++] = '-';
    while (count) out[n++] = digits[--count];
    return n;
}

int32_t safe_strlen(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

int32_t find_in_name_table(const char* key, int32_t key_length, const char* table, int32_t count,
                           int32_t entry_length, int32_t stride) {
    int64_t lo = 0, hi = static_cast<int64_t>(count) - 1, mid = 0;
    int64_t last = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const char* entry = table + mid * stride;
        int64_t length = entry_length >= 0 ? entry_length : static_cast<int64_t>(std::strlen(entry));
        last = compare_padded(key, key_length, entry, length);
        if (last == 0) return static_cast<int32_t>(mid);
        if (last < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // mid is the last entry probed: when the key sorts after it, the insertion point is mid + 1,
    // otherwise mid; with the key after entry 2, the answer is -4.
    return static_cast<int32_t>(last > 0 ? -(mid + 1) - 1 : -mid - 1);
}
