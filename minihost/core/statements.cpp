#include "core/statements.h"

#include <cctype>
#include <map>
#include <utility>

#include "core/text.h"

namespace mh {

namespace {

std::map<std::string, HostStatementHandler>& handlers() {
    static std::map<std::string, HostStatementHandler> h;
    return h;
}

}  // namespace

std::string first_word(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    return upper_text(text.substr(i, j - i));
}

std::vector<HostToken> host_tokens(const std::string& text) {
    std::vector<HostToken> out;
    size_t i = 0;
    bool blank = true;
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            ++i;
            continue;
        }
        const bool joined = !blank;
        blank = false;
        if (c == '"' || c == '\'') {
            std::string s;
            size_t k = read_quoted(text, i, s);
            out.push_back({HostToken::String, s, joined});
            i = k + 1;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+') {
            size_t k = i;
            while (k < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_' || text[k] == '.' ||
                    ((text[k] == '-' || text[k] == '+') && k == i)))
                ++k;
            out.push_back({HostToken::Word, text.substr(i, k - i), joined});
            i = k;
            continue;
        }
        out.push_back({HostToken::Punct, std::string(1, c), joined});
        ++i;
    }
    return out;
}

std::string not_a_name_sentence(const Statement& s) {
    constexpr size_t shown = 24;
    std::string start;
    bool cut = false;
    for (char c : s.text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (start.empty() || start.back() == ' ')) continue;
        // Cut at a character's first byte, never inside a UTF-8 sequence.
        if (start.size() >= shown && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            cut = true;
            break;
        }
        start += space ? ' ' : c;
    }
    while (!start.empty() && start.back() == ' ') start.pop_back();
    std::string sentence = "The statement on line " + std::to_string(s.first_line) + " begins with \"" + start +
                           (cut ? "...\"" : "\"") + ", not with a name; begin each statement with its keyword.";
    if (start.compare(0, 2, "*/") == 0) sentence += " This \"*/\" closes no comment.";
    return sentence;
}

void register_host_statement(const std::string& keyword, HostStatementHandler handler) {
    handlers()[keyword] = std::move(handler);
}

const HostStatementHandler* find_host_statement(const std::string& keyword) {
    auto& h = handlers();
    auto it = h.find(keyword);
    if (it != h.end()) return &it->second;
    // TITLE2 is handled by TITLE#.
    size_t d = keyword.find_first_of("0123456789");
    if (d != std::string::npos && d > 0 && keyword.find_first_not_of("0123456789", d) == std::string::npos) {
        it = h.find(keyword.substr(0, d) + "#");
        if (it != h.end()) return &it->second;
    }
    it = h.find(keyword + "#");
    return it == h.end() ? nullptr : &it->second;
}

}  // namespace mh
