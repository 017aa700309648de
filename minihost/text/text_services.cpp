// Text services of the host: the text-search object and comparison without
// regard to case in the multibyte (UTF-8) encoding.
#include <cstring>

#include "core/host.h"
#include "core/operations.h"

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
// does not begin a well-formed, shortest-form sequence stands for itself,
// apart from every code point.
uint32_t next_char(const char* text, int64_t length, int64_t& i) {
    constexpr uint32_t LONE_BYTE = 0x110000;
    auto byte = [&](int64_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b = byte(i);
    const int extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    if (b < 0x80 || extra == 0 || i + extra >= length) {
        ++i;
        return b < 0x80 ? b : LONE_BYTE + b;
    }
    uint32_t c = b & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return LONE_BYTE + b;
        }
        c = (c << 6) | (byte(i + k) & 0x3Fu);
    }
    constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[extra] || c > 0x10FFFF) {
        ++i;
        return LONE_BYTE + b;
    }
    i += extra + 1;
    return c;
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
