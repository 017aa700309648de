#include "step/attr_var_names.h"

#include <cstring>

#include "host/host_calls.h"
#include "text/text_primitives.h"

namespace {

// Variable names are at most 32 characters; keep a little room.
constexpr int32_t NAME_BUFFER_SIZE = 64;

constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

}  // namespace

int32_t format_attrmap_ref_name(char* out, const char* id, int32_t id_length, const char* name,
                                int32_t name_length, bool name_literals) {
    char upper[NAME_BUFFER_SIZE];
    int32_t n = name_length < 0 ? 0 : min_int(name_length, NAME_BUFFER_SIZE);
    std::memcpy(upper, name, static_cast<size_t>(n));
    uppercase_in_place(upper, n);
    // Both parts are counted texts, not NUL-terminated.
    int32_t length = format_to_buffer(out, ATTRMAP_REF_NAME_SIZE, "%.*s_%.*s", id_length, id, n, upper);
    if (length < 0) length = 0;
    if (length >= ATTRMAP_REF_NAME_SIZE) length = ATTRMAP_REF_NAME_SIZE - 1;
    out[length] = '\0';
    if (name_literals) replace_char(out, length, '_', ' ');
    // Any other character that a name cannot hold (a parenthesis, a quote)
    // would break the template where the reference is written.
    if (verify_chars(out, length, kNameChars, sizeof kNameChars - 1) >= 0)
        normalize_name_text(out, length, NAME_TEXT_PLAIN);
    return length;
}
