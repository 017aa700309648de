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

void append_code_escape(std::string& out, unsigned code) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[code >> shift & 15];
}

size_t append_non_ascii(std::string& out, std::string_view text, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const size_t k = utf8_length(p, text.size() - at);
    if (!k) return 0;
    const unsigned code = utf8_code(p, k);
    if (unicode_control(code)) append_code_escape(out, code);
    else out.append(text.substr(at, k));
    return k;
}

std::string escape_controls(const std::string& text, bool keep_tabs) {
    std::string out;
    out.reserve(text.size());
    auto byte_escape = [&](unsigned char b) {
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            const size_t k = append_non_ascii(out, text, i);
            if (!k) byte_escape(b);
            i += k ? k : 1;
            continue;
        }
        ++i;
        if (b >= 32 && b != 127) {
            out += static_cast<char>(b);
            continue;
        }
        switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t':
            if (keep_tabs) out += '\t';
            else out += "\\t";
            break;
        default: byte_escape(b);
        }
    }
    return out;
}

}  // namespace mh
