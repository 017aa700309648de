// Hexadecimal digits of bytes, as the host writes them.
#include "core/operations.h"

extern "C" void mh_bytes_to_hex(char* out, const uint8_t* bytes, int64_t count) {
    static const char digits[] = "0123456789ABCDEF";
    if (!out || !bytes) return;
    for (int64_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
}
