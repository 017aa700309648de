/*
 * Rewrites user text so that it can sit inside a quoted template string: each double quote,
 * ampersand and percent sign becomes a fixed 24-byte escape sequence and every other byte is kept.
 * escape_template_text first asks the host's text search whether any of the three bytes may occur,
 * then counts them exactly with the word_scan helpers. It sizes a working block from that count,
 * writes the escaped text into it and builds the result from the part written. is_template_word is
 * a separate check that a text is one bare word.
 */
#include "text/template_escape.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "host/host_calls.h"
#include "host/allocation.h"
#include "text/word_scan.h"

namespace {

// The static_assert below holds every escape to this length, so the copy loop can move exactly
// this many bytes per escape.
constexpr int64_t ESCAPE_LENGTH = 24;
constexpr const char QUOTE_ESCAPE[] = "(*ESC*){unicode '0022'x}";
constexpr const char AMPERSAND_ESCAPE[] = "(*ESC*){unicode '0026'x}";
constexpr const char PERCENT_ESCAPE[] = "(*ESC*){unicode '0025'x}";
static_assert(sizeof QUOTE_ESCAPE - 1 == ESCAPE_LENGTH && sizeof AMPERSAND_ESCAPE - 1 == ESCAPE_LENGTH &&
              sizeof PERCENT_ESCAPE - 1 == ESCAPE_LENGTH);

const char* escape_for(char c) {
    switch (c) {
        case '"': return QUOTE_ESCAPE;
        case '&': return AMPERSAND_ESCAPE;
        case '%': return PERCENT_ESCAPE;
        default: return nullptr;
    }
}

// Whether the host's text search finds any of the three characters. Without
// text services the answer is "maybe", and the counting pass decides.
bool may_need_escapes(const char* text, int64_t length) {
    TextServices* services = g_host_context->text_services;
    // When the context carries no text services, the host is asked for them; if there are still
    // none, or no search, the answer is "maybe".
    if (!services) services = get_text_services();
    if (!services || !services->search) return true;
    for (const char* c : {"\"", "&", "%"})
        if (services->search(services, text, length, c, 1) >= 0) return true;
    return false;
}

int64_t count_escapes(const char* text, int64_t length) {
    // Each constant holds its byte in all eight places, so XOR zeroes exactly the matching bytes.
    // A byte equals at most one of the three, so the OR of the masks has one marker per matching
    // byte and popcount counts each match once.
    constexpr uint64_t quotes = repeat_byte('"'), ampersands = repeat_byte('&'), percents = repeat_byte('%');
    int64_t count = 0, i = 0;
    for (; i + 16 <= length; i += 16) {
        for (int half = 0; half < 16; half += 8) {
            uint64_t w = load_word(text + i + half);
            count += std::popcount(zero_bytes(w ^ quotes) | zero_bytes(w ^ ampersands) | zero_bytes(w ^ percents));
        }
    }
    // Fewer than 16 bytes are left here and go byte by byte; for a length of 20, bytes 16 to 19.
    for (; i < length; ++i)
        if (escape_for(text[i])) ++count;
    return count;
}

}  // namespace

HostString escape_template_text(const char* text, int64_t length) {
    // A null text or a negative length is treated as the empty text.
    if (!text || length < 0) {
        text = "";
        length = 0;
    }
    if (length == 0 || !may_need_escapes(text, length)) return make_string(text, length);
    const int64_t count = count_escapes(text, length);
    // Only reached when the search said "maybe"; a count of 0 still gives a plain copy.
    if (count == 0) return make_string(text, length);

    // Sized at 24 bytes per escape; each escape replaces one byte, so the
    // text written is `count` bytes shorter than the block.
    const uint64_t size = static_cast<uint64_t>(length + ESCAPE_LENGTH * count);
    HostAllocator* allocator = g_host_context->default_allocator;
    char* buffer = static_cast<char*>(allocate_block(allocator, size, ALLOC_BASE | ALLOC_ZERO));
    if (!buffer) {
        report_out_of_memory(size);
        return nullptr;
    }
    int64_t written = 0;
    for (int64_t i = 0; i < length; ++i) {
        if (const char* escape = escape_for(text[i])) {
            std::memcpy(buffer + written, escape, ESCAPE_LENGTH);
            written += ESCAPE_LENGTH;
        } else {
            buffer[written++] = text[i];
        }
    }
    HostString result = make_string(buffer, written);
    // The block is given back with the same size it was taken with.
    allocator->free(allocator, buffer, size, 0);
    return result;
}

bool is_template_word(const char* text, int64_t length) {
    // An empty text, or "#" alone, is no word: i then reaches the length before any byte is
    // checked.
    int64_t i = length > 0 && text[0] == '#' ? 1 : 0;
    if (i >= length) return false;
    for (; i < length; ++i) {
        char c = text[i];
        bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
    }
    return true;
}
