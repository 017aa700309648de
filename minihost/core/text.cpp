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

}  // namespace mh
