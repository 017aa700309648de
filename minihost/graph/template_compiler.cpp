/*
 * Splits a graph template into statements, each ended by a ";" outside parentheses, and checks its
 * shape on the way: quoted strings are skipped whole and must stand apart from the text around
 * them, parentheses must balance, and block keywords must nest. A stack of expected closers pairs
 * each opening keyword with its closer. On failure, `why` gets the reason and false is returned,
 * with `out` holding the statements read so far.
 */
#include "graph/template_compiler.h"

#include <cctype>

namespace mh {

namespace {

// Keywords are compared through this, so "BeginGraph" matches "begingraph".
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The keyword that closes a block, for the keywords that open one.
std::string closer_of(const std::string& keyword) {
    std::string k = lower(keyword);
    if (k == "define") return "end";
    if (k == "begingraph") return "endgraph";
    if (k == "layout") return "endlayout";
    if (k == "discreteattrmap") return "enddiscreteattrmap";
    if (k == "rangeattrmap") return "endrangeattrmap";
    return "";
}

bool is_closer(const std::string& keyword) {
    std::string k = lower(keyword);
    return k == "end" || k == "endgraph" || k == "endlayout" || k == "enddiscreteattrmap" || k == "endrangeattrmap";
}

// A quoted string is a token of its own: it follows the statement's
// keyword, a blank, "=" or "(", and is followed by a blank, ";", ")", "/" or
// ","; a name literal ('...'n) carries its "n". An option value is not
// followed by a second string. A quote left unescaped inside a string
// breaks these rules.
bool string_stands_apart(const std::string& text, size_t open, size_t close) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // The start of the text counts as a blank before the string.
    char before = open > 0 ? text[open - 1] : ' ';
    if (!blank(before) && before != '=' && before != '(') return false;
    size_t after = close + 1;
    // Skips the n of a name literal such as 'x'n, so the check looks at the character after it.
    if (text[open] == '\'' && after < text.size() && (text[after] == 'n' || text[after] == 'N')) ++after;
    if (after >= text.size()) return true;
    char next = text[after];
    if (!blank(next) && next != ';' && next != ')' && next != '/' && next != ',') return false;
    // Only an option value is checked for a second string: title="a" "b" fails, while entry "a"
    // "b" passes.
    if (before != '=') return true;
    while (after < text.size() && blank(text[after])) ++after;
    return after >= text.size() || (text[after] != '"' && text[after] != '\'');
}

}  // namespace

bool compile_template_text(const std::string& text, CompiledTemplate& out, std::string& why) {
    // Reset first, so nothing from an earlier call survives a failure.
    out = CompiledTemplate{};
    out.source = text;
    std::vector<std::string> open;   // closers expected, innermost last
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        size_t start = i;
        // A ";" inside parentheses does not end the statement.
        int depth = 0;
        for (;; ++i) {
            if (i >= text.size()) {
                why = depth > 0 ? "a parenthesis is not closed" : "the last statement has no \";\"";
                return false;
            }
            char c = text[i];
            if (c == '"' || c == '\'') {
                // Searching from the opening quote's next byte, so an empty string "" closes at
                // once.
                size_t close = text.find(c, i + 1);
                // A name literal doubles the single quotes it holds.
                while (c == '\'' && close != std::string::npos && close + 1 < text.size() && text[close + 1] == c)
                    close = text.find(c, close + 2);
                if (close == std::string::npos) {
                    why = "a quoted string is not closed";
                    return false;
                }
                if (!string_stands_apart(text, i, close)) {
                    why = "a quoted string runs into the text around it (a quote inside a string is not escaped)";
                    return false;
                }
                // The loop's ++i then steps past the closing quote.
                i = close;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth < 0) {
                    why = "a \")\" has no \"(\"";
                    return false;
                }
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
        TemplateStatement st;
        // The statement's text keeps its ";".
        st.text = text.substr(start, i + 1 - start);
        // The keyword is the leading run of letters, digits and underscores: "layout overlay;"
        // gives "layout"; a statement beginning with a quote gives an empty one.
        size_t k = 0;
        while (k < st.text.size() && (std::isalnum(static_cast<unsigned char>(st.text[k])) || st.text[k] == '_')) ++k;
        st.keyword = st.text.substr(0, k);
        ++i;
        if (out.statements.empty() && lower(st.keyword) != "define") {
            why = "the template does not begin with define";
            return false;
        }
        // The first statement, define, opened a block; an empty stack here means the whole
        // template has already closed.
        if (out.statements.size() > 0 && open.empty()) {
            why = "a statement follows the end of the template";
            return false;
        }
        std::string closer = closer_of(st.keyword);
        if (!closer.empty()) {
            open.push_back(closer);
        } else if (is_closer(st.keyword)) {
            // For "begingraph; endlayout;" the stack's top is "endgraph", so the message names it
            // as expected.
            if (open.empty() || open.back() != lower(st.keyword)) {
                why = "\"" + st.keyword + ";\" closes no open block" +
                      (open.empty() ? std::string() : " (expected \"" + open.back() + ";\")");
                return false;
            }
            open.pop_back();
        }
        out.statements.push_back(std::move(st));
    }
    // Reached when the text is empty or only blanks.
    if (out.statements.empty()) {
        why = "the template is empty";
        return false;
    }
    if (!open.empty()) {
        why = "the block closed by \"" + open.back() + ";\" is not closed";
        return false;
    }
    return true;
}

}  // namespace mh
