// Text services of the host: the text-search object and comparison without
// regard to case in the multibyte (UTF-8) encoding.
#include <cstring>

#include "core/host.h"
#include "core/operations.h"
#include "core/text.h"

namespace {

int64_t search_text(TextServices*, const char* text, int64_t length, const char* pattern, int64_t pattern_length) {
    if (!pattern || pattern_length <= 0) return 0;
    if (!text || length < pattern_length) return -1;
    for (int64_t i = 0; i + pattern_length <= length; ++i)
        if (std::memcmp(text + i, pattern, static_cast<size_t>(pattern_length)) == 0) return i;
    return -1;
}

// The host's one TextServices object.
struct TextServicesArea {
    explicit TextServicesArea(mh::Host&) { record.search = &search_text; }
    TextServices record{};
};

// Decodes one UTF-8 character at text[i] and steps past it. A byte that
// does not begin a character (utf8_length: well-formed, shortest form, no
// surrogate) stands for itself, apart from every code point.
uint32_t next_char(const char* text, int64_t length, int64_t& i) {
    constexpr uint32_t LONE_BYTE = 0x110000;
    const auto* p = reinterpret_cast<const unsigned char*>(text) + i;
    if (*p < 0x80) {
        ++i;
        return *p;
    }
    const size_t k = mh::utf8_length(p, static_cast<size_t>(length - i));
    if (k == 0) {
        ++i;
        return LONE_BYTE + *p;
    }
    i += static_cast<int64_t>(k);
    return mh::utf8_code(p, k);
}

// Upper case of the scripts minihost knows: Latin (basic, supplement,
// extended A), Greek and Cyrillic.
uint32_t upper_of(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137 && (c & 1)) return c - 1;
    if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
    if (c >= 0x179 && c <= 0x17E && !(c & 1)) return c - 1;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

}  // namespace

extern "C" TextServices* mh_get_text_services() {
    return &mh::Host::current().service<TextServicesArea>().record;
}

extern "C" int32_t mh_equal_ignore_case_multibyte(const char* a, int64_t a_length, const char* b, int64_t b_length) {
    if (!a || a_length < 0) a_length = 0;
    if (!b || b_length < 0) b_length = 0;
    int64_t i = 0, j = 0;
    while (i < a_length && j < b_length)
        if (upper_of(next_char(a, a_length, i)) != upper_of(next_char(b, b_length, j))) return 0;
    return i == a_length && j == b_length ? 1 : 0;
}
