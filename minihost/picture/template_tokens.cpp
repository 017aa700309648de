/*
 * Splits a template statement into tokens in one left-to-right pass, choosing each token's kind by
 * its first character. White space is skipped, a double or single quote starts a quoted text, and
 * a digit (or a sign or dot before a digit or dot) starts a number. A letter, digit or underscore
 * starts a word, and any other character is one punctuation token.
 */
#include "picture/template_tokens.h"

#include <cctype>

#include "core/text.h"

namespace mh {

std::vector<TemplateToken> tokenize_template_statement(const std::string& s) {
    std::vector<TemplateToken> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '"') {
            // With no closing double quote, the statement's last character is taken as the close.
            size_t close = s.find('"', i + 1);
            if (close == std::string::npos) close = s.size() - 1;
            out.push_back({TemplateToken::Quoted, s.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else if (c == '\'') {
            std::string name;
            // The position just after read_quoted's result is where a trailing n or N would stand;
            // with one, as in 'my lon'n, the text is a name literal and the n is consumed.
            i = read_quoted(s, i, name) + 1;
            if (i < s.size() && (s[i] == 'n' || s[i] == 'N')) {
                ++i;
                out.push_back({TemplateToken::NameLiteral, name});
            } else {
                out.push_back({TemplateToken::Quoted, name});
            }
        } else if (std::isdigit(c) || ((c == '-' || c == '+' || c == '.') && i + 1 < s.size() &&
                                       (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'))) {
            // A number runs on over letters, digits, dots and signs, so 8px, 1e-5 and -2.5 each
            // stay one token.
            size_t k = i + 1;
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '.' || s[k] == '-' ||
                                    s[k] == '+'))
                ++k;
            out.push_back({TemplateToken::Number, s.substr(i, k - i)});
            i = k;
        } else if (std::isalnum(c) || c == '_') {
            // Digits were taken by the number branch above, so a word here begins with a letter or
            // underscore; dots and colons keep GraphData1:color and comma8.2 whole.
            size_t k = i;
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_' || s[k] == '.' ||
                                    s[k] == ':'))
                ++k;
            out.push_back({TemplateToken::Word, s.substr(i, k - i)});
            i = k;
        } else {
            out.push_back({TemplateToken::Punct, std::string(1, static_cast<char>(c))});
            ++i;
        }
    }
    return out;
}

}  // namespace mh
