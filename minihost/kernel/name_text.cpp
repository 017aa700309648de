// Names made of arbitrary texts.
#include "core/operations.h"

namespace {

bool name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Rewrites in place, byte by byte, keeping the length: "a-b.c" becomes "a_b_c". Any other mode
// leaves the text untouched.
extern "C" void mh_normalize_name_text(char* text, int64_t length, int32_t mode) {
    if (!text || mode != NAME_TEXT_PLAIN) return;
    for (int64_t i = 0; i < length; ++i)
        if (!name_byte(text[i])) text[i] = '_';
}
