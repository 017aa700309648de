#include "core/text.h"

namespace mh {

std::string upper_text(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

size_t read_quoted(const std::string& text, size_t open, std::string& out) {
    const char quote = text[open];
    out.clear();
    size_t k = open + 1;
    while (k < text.size()) {
        if (text[k] == quote) {
            if (k + 1 < text.size() && text[k + 1] == quote) {
                out += quote;
                k += 2;
                continue;
            }
            break;
        }
        out += text[k++];
    }
    return k;
}

std::string escape_controls(const std::string& text, bool keep_tabs) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 32 && b != 127) {
            out += c;
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t':
            if (keep_tabs) out += c;
            else out += "\\t";
            break;
        default: {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        }
    }
    return out;
}

}  // namespace mh
