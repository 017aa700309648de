/*
 * Splits host statements into tokens, keeps the registry that maps keywords to handlers, and
 * builds the error sentences those statements log. Each token carries its kind, its start offset
 * and whether a blank comes before it. Handlers record in ctx.failed_token the token they could
 * not take; report_refused then uses it to look for a statement name that suggests a missing ";".
 * find_host_statement tries the exact keyword first, then the numbered and "#" forms.
 */
#include "core/statements.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "core/host.h"
#include "core/numbers.h"
#include "core/text.h"

namespace mh {

namespace {

// A function-local static, so registrations made by other files' static initializers always find
// the map built.
std::map<std::string, HostStatementHandler>& handlers() {
    static std::map<std::string, HostStatementHandler> h;
    return h;
}

}  // namespace

// Skips leading blanks, then takes letters, digits and underscores, upper-cased. The result is ""
// when the first non-blank character is anything else.
std::string first_word(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    return upper_text(text.substr(i, j - i));
}

// Reads the letters right after a closing quote: 'abc'n gives "N", with `end` just past the n. The
// result is "" when no letter follows, or when the letters run into a digit or underscore ('x'n1);
// `end` is then left untouched.
std::string literal_suffix(const std::string& text, size_t after, size_t& end) {
    size_t k = after;
    while (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k]))) ++k;
    if (k == after || (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_')))
        return "";
    end = k;
    return upper_text(text.substr(after, k - after));
}

bool read_name_literal(const std::string& text, size_t at, std::string& name, size_t& end) {
    if (at >= text.size() || (text[at] != '\'' && text[at] != '"')) return false;
    std::string value;
    const size_t close = read_quoted(text, at, value);
    // Only a quote followed by the suffix N makes a name literal; any other quoted text is read
    // again as a plain string by the caller.
    if (close >= text.size() || literal_suffix(text, close + 1, end) != "N") return false;
    name = std::move(value);
    return true;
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
        // joined means that no blank came before the token. The first token is never joined,
        // because blank starts out true.
        const bool joined = !blank;
        blank = false;
        if (c == '"' || c == '\'') {
            std::string s;
            size_t end = 0;
            if (read_name_literal(text, i, s, end)) {
                out.push_back({HostToken::NameLiteral, s, joined, i});
                i = end;
                continue;
            }
            size_t k = read_quoted(text, i, s);
            out.push_back({HostToken::String, s, joined, i});
            // read_quoted gives the index of the closing quote, so reading resumes after it.
            i = k + 1;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+') {
            // A sign only in front; a number is read as the language has
            // it, so that its exponent's sign belongs to it (2.5e-1pt).
            size_t k = c == '-' || c == '+' ? i + 1 : i;
            // number_end returns k itself when no number starts there, and max keeps k in that
            // case. For "2.5e-1pt" it reaches past "-1", and the loop below adds "pt", making one
            // word. A "-" or "+" not followed by a number is a word of its own, or the start of
            // one, as in "-x".
            k = std::max(k, number_end(text, k));
            while (k < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_' || text[k] == '.'))
                ++k;
            out.push_back({HostToken::Word, text.substr(i, k - i), joined, i});
            i = k;
            continue;
        }
        // Any other character becomes a one-character punctuation token.
        out.push_back({HostToken::Punct, std::string(1, c), joined, i});
        ++i;
    }
    return out;
}

// Counts the newlines between the first non-blank character and `at`. For "\n\nA\nB" with
// first_line 5 and `at` on B, the result is 6. Text that is all blanks gives first_line.
int statement_line(const Statement& s, size_t at) {
    // The first line is that of the first character that is not a blank.
    size_t first = s.text.find_first_not_of(" \t\r\n\f\v");
    int line = s.first_line;
    for (size_t i = first; i < at && i < s.text.size(); ++i)
        if (s.text[i] == '\n') ++line;
    return line;
}

void StatementNames::add_grammar_names(const std::vector<std::string>& upper_names) {
    grammar_.insert(upper_names.begin(), upper_names.end());
}

bool StatementNames::is_statement_name(const std::string& word) const {
    const std::string w = upper_text(word);
    // The empty word is kept from reaching the host-statement lookup, where "#" alone could match.
    return w == kStepStart || w == kStepEnd || grammar_.count(w) || (!w.empty() && find_host_statement(w));
}

void StatementNames::report_refused(const Statement& s, size_t failed, const std::string& error) {
    // The statement's name that most likely begins the next statement: the
    // last one up to the token the handler could not take, or, when it
    // named none, the first.
    const std::vector<HostToken> tokens = host_tokens(s.text);
    size_t found = std::string::npos;
    // The search starts at 1 to skip the statement's own keyword. Once a failed token is known,
    // the loop keeps the last match up to it; otherwise it stops at the first match.
    for (size_t i = 1; i < tokens.size() && (failed == std::string::npos || i <= failed); ++i)
        if (tokens[i].kind == HostToken::Word && is_statement_name(tokens[i].text)) {
            found = i;
            if (failed == std::string::npos) break;
        }
    std::string line = error;
    if (found != std::string::npos)
        line += missing_semicolon_sentence(tokens[found].text, first_word(s.text), statement_line(s, tokens[found - 1].at));
    host_.log().line(line);
}

std::string missing_semicolon_sentence(const std::string& word, const std::string& statement, int line) {
    return " \"" + word + "\" is the name of a statement: a \";\" is probably missing at the end of the " + statement +
           " statement before it, on line " + std::to_string(line) + ".";
}

std::string not_a_name_sentence(const Statement& s) {
    constexpr size_t shown = 24;
    // The first characters, each run of blanks as one blank; a few bytes
    // past those shown tell whether there is more.
    std::string start;
    // Leading blanks are dropped, and each run of blanks becomes one blank. Collection stops at 29
    // characters, enough to tell whether more than 24 exist.
    for (char c : s.text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (start.empty() || start.back() == ' ')) continue;
        start += space ? ' ' : c;
        if (start.size() > shown + 4) break;
    }
    while (!start.empty() && start.back() == ' ') start.pop_back();
    const bool cut = start.size() > shown;
    // The prefix is cut to the length utf8_prefix gives for 24 bytes, and "..." is added when the
    // text was longer.
    start.resize(utf8_prefix(start, shown));
    while (!start.empty() && start.back() == ' ') start.pop_back();
    std::string sentence = "The statement on line " + std::to_string(s.first_line) + " begins with \"" + start +
                           (cut ? "...\"" : "\"") + ", not with a name; begin each statement with its keyword.";
    if (start.compare(0, 2, "*/") == 0) sentence += " This \"*/\" closes no comment.";
    return sentence;
}

std::string form_error(StatementContext& ctx, const Statement& s, const std::vector<HostToken>& tokens, size_t bad,
                       const std::string& keyword, const std::string& form) {
    std::string error = "ERROR: " + keyword + " takes the form " + form;
    // When `bad` is past the last token the statement ended early, so no token is named and
    // failed_token is left as it was.
    if (bad < tokens.size()) {
        ctx.failed_token = bad;
        error += " it does not expect \"" + tokens[bad].text + "\" there";
    }
    return error + " (line " + std::to_string(s.first_line) + ").";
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
    // A keyword of letters followed only by digits, such as FOOTNOTE10, tries FOOTNOTE#. d > 0
    // requires at least one letter before the digits.
    if (d != std::string::npos && d > 0 && keyword.find_first_not_of("0123456789", d) == std::string::npos) {
        it = h.find(keyword.substr(0, d) + "#");
        if (it != h.end()) return &it->second;
    }
    // Lets a bare keyword such as TITLE reach the handler registered as TITLE#.
    it = h.find(keyword + "#");
    return it == h.end() ? nullptr : &it->second;
}

}  // namespace mh
