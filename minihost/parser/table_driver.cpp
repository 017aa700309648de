// The driver: predicts each production from the tables, matches the
// terminals and reports a statement that does not fit them.
#include "parser/statement_run.h"

#include <cctype>

#include "core/host.h"
#include "core/text.h"
#include "parser/expected_words.h"

namespace mh {

// StatementRun::run is a table-driven LL(1) parser over one statement. A stack holds terminals,
// nonterminals and actions encoded as negative numbers. Nonterminals are replaced by the
// production that the grammar predicts from the lookahead token. Terminals are matched and then
// handed to deliver, which applies the pending action requests. On a mismatch, syntax_error
// chooses a message from the parse state. It lists what the grammar would accept there, with a
// likely intended keyword or a missing ";" when one fits. The stack limit makes a grammar whose
// productions never end fail instead of growing without bound.
constexpr size_t MAX_STACK = 100000;

size_t StatementRun::proc_word_end(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\r\n\f\v");
    // An empty or all-blank text gives 0, so the lexer starts at the beginning.
    if (i == std::string::npos) return 0;
    size_t j = i;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    // For the first statement the lexer starts just past a leading PROC word. For example, "  proc
    // means" gives i = 2, j = 6 and returns 6, while any other first word returns 0.
    return upper_text(text.substr(i, j - i)) == "PROC" ? j : 0;
}

Token& StatementRun::look() {
    // The lookahead is read lazily and cached until a terminal consumes it, which clears have_.
    if (!have_) {
        la_ = lexer_.next();
        have_ = true;
    }
    return la_;
}

// A number written as digits, a period and digits ("8.2", "8.") is also
// the format name w.d where the grammar wants a format and not a number.
static bool format_shaped(const Token& t) {
    if (t.code != TOKEN_NBR) return false;
    size_t dot = t.text.find('.');
    // For example, "8.2" and "8." qualify, while ".5", "8" and "8.2.1" do not. The first has its
    // dot in front, the second has none, and the third has a second dot that is not a digit.
    if (dot == std::string::npos || dot == 0) return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(t.text[i]))) return false;
    return true;
}

bool StatementRun::matches(int terminal, const Token& t) const {
    // A name that is also a keyword matches both its keyword terminal and the generic name
    // terminal.
    if (t.code == TOKEN_NAMEX && t.keyword) return terminal == t.keyword || terminal == TOKEN_NAMEX;
    return terminal == t.code;
}

bool StatementRun::run() {
    stack_.push_back(g_.first_nonterminal());
    while (!stack_.empty()) {
        if (stack_.size() > MAX_STACK) {
            message(MSG_BAD_GRAMMAR, "its productions do not end");
            return false;
        }
        int symbol = stack_.back();
        stack_.pop_back();
        // Actions are stored as -(action + 1), so symbol -1 runs action 0 and -3 runs action 2.
        if (symbol < 0) {
            if (!perform(-symbol - 1)) return false;
            continue;
        }
        Token& t = look();
        if (t.bad) {
            // A comment closed twice gets the words it gets outside a step.
            const size_t start = text_.find_first_not_of(" \t\r\n\f\v");
            if (!stmt_ && !first_ && start != std::string::npos && text_.compare(start, 2, "*/") == 0)
                message(MSG_NOT_A_NAME, not_a_name_sentence(statement_).c_str());
            else
                message(MSG_BAD_TOKEN, t.line, t.text.c_str());
            return false;
        }
        // Symbols numbered up to terminal_count are terminals, and all others are nonterminals
        // numbered from first_nonterminal.
        if (symbol <= g_.terminal_count()) {
            // A number shaped like w.d is retyped as a format only where a format terminal is
            // expected.
            if (symbol == TOKEN_FMT && format_shaped(t)) t.code = TOKEN_FMT;
            if (!matches(symbol, t)) {
                syntax_error(symbol, t);
                return false;
            }
            // The token is copied before have_ is cleared, so deliver sees it even though the next
            // look() will overwrite la_.
            Token matched = t;
            have_ = false;
            if (!deliver(symbol, matched)) return false;
            continue;
        }
        int k = symbol - g_.first_nonterminal();
        int p = -1;
        // Prediction tries the keyword first, then the token class, and last the format reading of
        // a w.d number. The format reading retypes the token only when it gives a production.
        if (t.keyword) p = g_.predict(k, t.keyword);
        if (p < 0) p = g_.predict(k, t.code);
        if (p < 0 && format_shaped(t) && (p = g_.predict(k, TOKEN_FMT)) >= 0) t.code = TOKEN_FMT;
        if (p < 0) {
            syntax_error(symbol, t);
            return false;
        }
        int count = 0;
        const int16_t* rhs = g_.rhs(p, count);
        // The right-hand side is pushed in stored order, so its last element is popped next.
        for (int i = 0; i < count; ++i) stack_.push_back(rhs[i]);
    }
    // Even a statement that fits the tables fails when one of its data sets did not open.
    return !dataset_failed_;
}

bool StatementRun::deliver(int terminal, const Token& t) {
    if (ctx_.mode & PARSE_MODE_SYN)
        trace("SYN: line " + std::to_string(t.line) + ": " + shown(t) + " read as " + describe(terminal));
    last_line_ = t.line;
    // A name counts as a keyword only when it was matched as that keyword, not as a generic name.
    bool as_keyword = t.code == TOKEN_NAMEX && t.keyword && terminal == t.keyword;
    if (keyword_pending_ && stmt_) {
        keyword_pending_ = false;
        std::string k = upper_text(t.text);
        std::memset(stmt_->keyword, ' ', sizeof stmt_->keyword);
        // The keyword is upper-cased and truncated to the fixed field, which stays blank-padded.
        std::memcpy(stmt_->keyword, k.data(), k.size() < sizeof stmt_->keyword ? k.size() : sizeof stmt_->keyword);
    }
    if (as_keyword) option_ = upper_text(t.text);
    // At "=", the last keyword becomes the option that later range and dataset messages name.
    if (terminal == g_.punctuation('=')) valued_option_ = option_;
    if (dataset_name_pending_) {
        dataset_name_pending_ = false;
        dataset_name_ = t;
        dataset_options_.clear();
    }
    if (variable_name_pending_) {
        variable_name_pending_ = false;
        if (item_names_.empty()) item_line_ = t.line;
        item_names_.push_back(t.text);
    }
    // The range check comes before the store, so a value out of range is never written into its
    // slot.
    if (range_pending_ || store_.slot >= 0) {
        if (range_pending_ && !check_range(t)) return false;
        if (store_.slot >= 0 && !store(t)) return false;
    }
    return true;
}

std::string StatementRun::describe(int terminal) const {
    switch (terminal) {
    case TOKEN_ENDJB: return "\";\"";
    case TOKEN_NAMEX: return "a name";
    case TOKEN_QS: return "a quoted string";
    case TOKEN_INT: return "an integer";
    case TOKEN_NBR: return "a number";
    case TOKEN_COMPOUND: return "a two-level name";
    case TOKEN_FMT: return "a format name";
    case TOKEN_DATE: return "a date literal";
    case TOKEN_TIME: return "a time literal";
    case TOKEN_DATETIME: return "a datetime literal";
    case TOKEN_MISSING: return "a missing value";
    case TOKEN_VLITERAL: return "a name literal";
    default: break;
    }
    if (terminal == g_.end_marker()) return "the end of the statement";
    std::string text = g_.terminal_text(terminal);
    // A trailing "$" is dropped from keyword spellings longer than one character. A lone "$"
    // stays.
    if (text.size() > 1 && text.back() == '$') text.pop_back();
    return text;
}

std::string StatementRun::shown(const Token& t) const {
    if (t.code == TOKEN_ENDJB) return "the end of the statement";
    if (t.code == TOKEN_QS) return "'" + t.text + "'";
    return "\"" + t.text + "\"";
}

std::vector<std::string> StatementRun::expected_words(int symbol, std::vector<std::string>* keywords) const {
    // Every terminal the parse could take in place of the token that failed,
    // as the user writes it: the keywords first (an option that must be
    // followed by "=" with it), then values and punctuation.
    std::vector<int> stack = stack_;
    // The copied stack with the failed symbol put back is the state in which the lookahead was
    // refused.
    stack.push_back(symbol);
    const int equals = g_.punctuation('=');
    std::vector<std::string> words, others;
    for (int t : g_.next_terminals(stack)) {
        if (t == g_.end_marker()) continue;
        // Terminals up to token_classes are value classes. The next GRAMMAR_PUNCTUATION_COUNT are
        // punctuation, shown quoted, and the rest are keywords.
        if (t <= g_.token_classes()) {
            others.push_back(describe(t));
            continue;
        }
        if (t <= g_.token_classes() + GRAMMAR_PUNCTUATION_COUNT) {
            others.push_back("\"" + describe(t) + "\"");
            continue;
        }
        std::string word = describe(t);
        std::vector<int> after = stack;
        // A keyword is shown as "WORD=" when, after taking it, "=" is the only terminal that can
        // follow.
        if (g_.can_take(after, t) && g_.next_terminals(after) == std::vector<int>{equals}) word += '=';
        words.push_back(word);
    }
    if (keywords) *keywords = words;
    words.insert(words.end(), others.begin(), others.end());
    return words;
}

std::string StatementRun::expected(int symbol) const {
    std::vector<std::string> words = expected_words(symbol, nullptr);
    // When nothing can follow, the answer is the ";" that ends the statement.
    return words.empty() ? describe(TOKEN_ENDJB) : word_list(words);
}

std::string StatementRun::statement_keywords(int symbol) const {
    // The keywords that may begin a statement here, from the prediction row.
    if (symbol <= g_.terminal_count()) return describe(symbol);
    int k = symbol - g_.first_nonterminal();
    std::vector<std::string> words;
    // Every terminal above the value classes and below the end marker that has a production in
    // this row is a keyword that can start a statement here.
    for (int t = g_.token_classes() + 1; t < g_.end_marker(); ++t) {
        if (g_.predict(k, t) < 0) continue;
        std::string word = describe(t);
        // The statement that opens the step is no choice after it.
        if (!first_ && word == ctx_.step.procedure) continue;
        words.push_back(word);
    }
    // A row with no keyword falls back to the full list of expected words.
    return words.empty() ? expected(symbol) : word_list(words);
}

std::string StatementRun::missing_semicolon(const Token& t) const {
    // A statement's name after the first word: most likely the next
    // statement, run into this one.
    if (t.code != TOKEN_NAMEX || last_line_ == 0 || !ctx_.host.service<StatementNames>().is_statement_name(t.text))
        return "";
    const std::string keyword = statement_keyword();
    const std::string statement =
        first_ || keyword.empty() ? std::string(kStepStart) + " " + ctx_.step.procedure : keyword;
    return missing_semicolon_sentence(t.text, statement, last_line_);
}

std::string StatementRun::statement_keyword() const {
    std::string keyword = stmt_ ? std::string(stmt_->keyword, sizeof stmt_->keyword) : std::string();
    while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
    return keyword;
}

void StatementRun::syntax_error(int symbol, const Token& t) {
    std::string what = shown(t);
    const std::string semicolon = missing_semicolon(t);
    // An unexpected end of statement is reported first. A name where no statement has begun is
    // reported as an unknown statement.
    if (t.code == TOKEN_ENDJB) {
        message(MSG_ENDS_EARLY, t.line, expected(symbol).c_str());
    } else if (!stmt_ && t.code == TOKEN_NAMEX) {
        message(MSG_NOT_A_STATEMENT, t.line, what.c_str(), ctx_.step.procedure.c_str(),
                statement_keywords(symbol).c_str());
    } else if (stmt_ && t.code == TOKEN_NAMEX && symbol > g_.terminal_count()) {
        // A word where an option (or a keyword value) stands: the words that
        // may stand there, and the one it was most likely meant as.
        const std::string keyword = statement_keyword();
        std::vector<std::string> keywords;
        std::vector<std::string> words = expected_words(symbol, &keywords);
        std::string want = words.empty() ? describe(TOKEN_ENDJB) : word_list(words);
        // When closest_word finds no keyword close to the name, the message without a suggested
        // meaning is used.
        std::string meant = closest_word(t.text, keywords);
        if (meant.empty())
            message(MSG_NOT_AN_OPTION, t.line, what.c_str(), keyword.c_str(), want.c_str(), semicolon.c_str());
        else
            message(MSG_NOT_AN_OPTION_MEANT, t.line, what.c_str(), keyword.c_str(), meant.c_str(), want.c_str(),
                    semicolon.c_str());
    } else {
        message(MSG_SYNTAX, t.line, what.c_str(), expected(symbol).c_str(), semicolon.c_str());
    }
}

}  // namespace mh
