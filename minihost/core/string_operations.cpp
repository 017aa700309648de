// HostStrings: interned texts, read back as (pointer, length).
#include "core/host.h"
#include "core/operations.h"

#include <cstring>

// A null text interns an empty string; a negative length means the text runs to its first NUL, so
// ("abc", -1) interns three bytes.
extern "C" HostString mh_make_string(const char* text, int64_t length) {
    if (!text) return mh::Host::current().intern("", 0);
    uint64_t n = length < 0 ? std::strlen(text) : static_cast<uint64_t>(length);
    return mh::Host::current().intern(text, n);
}

// A null handle answers -1 with a null text and length 0; either out pointer may be null and is
// then left alone.
extern "C" int32_t mh_get_string_text(HostObject*, HostString string, const char** text, int64_t* length) {
    if (!string) {
        if (text) *text = nullptr;
        if (length) *length = 0;
        return -1;
    }
    if (text) *text = string->text;
    if (length) *length = static_cast<int64_t>(string->length);
    return 0;
}
