// Helpers for scanning texts eight bytes at a time. Every result they give
// is exact per byte, so word-wise loops agree with byte-wise ones.
#pragma once

#include <cstdint>
#include <cstring>

inline uint64_t load_word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void store_word(char* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

inline constexpr uint64_t repeat_byte(uint8_t b) { return 0x0101010101010101ull * b; }

inline constexpr uint64_t BLANK_WORD = repeat_byte(' ');

// 0x80 in each byte of w that is 0, nothing elsewhere (no carries between bytes).
inline constexpr uint64_t zero_bytes(uint64_t w) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((w & low7) + low7) | w | low7);
}

// Widens the 0x80 markers of zero_bytes to whole 0xFF bytes.
inline constexpr uint64_t byte_mask(uint64_t markers) { return (markers >> 7) * 0xFF; }
