/*
 * Turns a text into a quoted JSON literal byte by byte: ASCII bytes are escaped or copied, and a
 * byte of 0x80 or above starts a run handed to append_non_ascii, which reports how many bytes it
 * took.
 */
#include "graph/json_text.h"

#include "core/text.h"

namespace mh {

std::string json_string(std::string_view text, bool& replaced) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t k = append_non_ascii(out, text, i);
            if (!k) {
                append_code_escape(out, 0xFFFD);
                replaced = true;
                k = 1;
            }
            i += k;
            continue;
        }
        ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7F) append_code_escape(out, c);
            else out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace mh
