// WHERE conditions: comparisons of a variable (a name, or a name literal
// such as 'my var'n) with a number or a quoted text, joined with AND, OR,
// NOT and parentheses.
#include <cctype>
#include <cstring>

#include "core/statements.h"
#include "core/text.h"
#include "data/csv_reader.h"
#include "data/data_set.h"
#include "data/variable_names.h"

namespace mh {

enum class WhereOp { Eq, Ne, Lt, Le, Gt, Ge };

// AND and OR hold all the terms of a chain, so a long chain stays one
// level deep; only parentheses and NOT nest.
struct WhereNode {
    // And and Or hold any number of parts, Not holds exactly one, and Compare holds none and uses
    // the fields below.
    enum Kind { And, Or, Not, Compare } kind = Compare;
    std::vector<std::unique_ptr<WhereNode>> parts;
    ~WhereNode();
    // Compare
    const Variable* var = nullptr;   // of the filter's table
    bool numeric = true;
    WhereOp op = WhereOp::Eq;
    double number = 0;
    std::string text;
};

// Frees the subtree without recursion, so that no text can exhaust the
// stack on the way out.
WhereNode::~WhereNode() {
    // Each node popped from `pending` hands its children over before it is destroyed at the end of
    // the iteration. Its own destructor therefore finds `parts` empty and recurses no further.
    std::vector<std::unique_ptr<WhereNode>> pending = std::move(parts);
    while (!pending.empty()) {
        std::unique_ptr<WhereNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& p : n->parts) pending.push_back(std::move(p));
        n->parts.clear();
    }
}

WhereFilter::~WhereFilter() = default;

namespace {

// Missing values sort below every number.
int compare_numbers(double a, double b) {
    // Two missing values compare equal. A missing value compares below any number, so "x < 5"
    // keeps a row whose x is missing, because the comparison yields -1.
    bool ma = is_missing_value(a), mb = is_missing_value(b);
    if (ma || mb) return ma == mb ? 0 : (ma ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool holds(WhereOp op, int c) {
    switch (op) {
    case WhereOp::Eq: return c == 0;
    case WhereOp::Ne: return c != 0;
    case WhereOp::Lt: return c < 0;
    case WhereOp::Le: return c <= 0;
    case WhereOp::Gt: return c > 0;
    case WhereOp::Ge: return c >= 0;
    }
    return false;
}

// AND stops at the first false part and OR at the first true one. Chains are flat, so recursion
// deepens only through NOT and parentheses, which the parser limits.
bool eval(const WhereNode& n, const unsigned char* row, const Table& table) {
    switch (n.kind) {
    case WhereNode::And:
        for (auto& p : n.parts)
            if (!eval(*p, row, table)) return false;
        return true;
    case WhereNode::Or:
        for (auto& p : n.parts)
            if (eval(*p, row, table)) return true;
        return false;
    case WhereNode::Not: return !eval(*n.parts[0], row, table);
    case WhereNode::Compare:
        if (n.numeric) return holds(n.op, compare_numbers(table.number(row, *n.var), n.number));
        return holds(n.op, compare_padded(table.text(row, *n.var), n.text));
    }
    return false;
}

struct Token {
    enum Kind { Name, Number, Text, Op, LParen, RParen, End } kind = End;
    std::string text;   // name (as written), number text, unquoted text
    WhereOp op = WhereOp::Eq;
    // A column within the condition text.
    size_t column = 0;  // 1-based
    bool literal = false;   // a name literal: a name, even one that spells AND, OR or NOT
};

class Parser {
public:
    Parser(const std::string& text, const Table& table) : text_(text), table_(table) {}

    // `column` and `why` are written only on failure. A token list holding just the End token
    // means the text was blank.
    std::unique_ptr<WhereNode> parse(size_t& column, std::string& why) {
        if (!tokenize()) {
            column = fault_column_;
            why = fault_;
            return nullptr;
        }
        if (tokens_.size() == 1) {
            column = 1;
            why = "the condition is empty.";
            return nullptr;
        }
        auto node = parse_or();
        // For example "x = 1 2", where a complete comparison is followed by a stray number.
        if (node && peek().kind != Token::End) {
            fail(peek().column, "more text follows a complete condition. Join conditions with AND or OR.");
            node.reset();
        }
        if (!node) {
            column = fault_column_;
            why = fault_;
        }
        return node;
    }

private:
    // `k` must be upper case; `w` is matched without regard to case.
    static bool word_is(const std::string& w, const char* k) {
        if (w.size() != std::strlen(k)) return false;
        for (size_t i = 0; i < w.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(w[i])) != k[i]) return false;
        return true;
    }

    // Only the first fault is kept, so later failures while the parse unwinds do not hide its
    // cause. Returning false lets tokenize write `return fail(...)`.
    bool fail(size_t column, const std::string& why) {
        if (fault_.empty()) {
            fault_column_ = column;
            fault_ = why;
        }
        return false;
    }

    bool tokenize() {
        size_t i = 0;
        const std::string& t = text_;
        while (i < t.size()) {
            char c = t[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            Token tok;
            tok.column = i + 1;
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t k = i;
                while (k < t.size() && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == '_')) ++k;
                std::string w = t.substr(i, k - i);
                // The mnemonics become Op tokens in any case, so a variable named, say, EQ can be
                // reached only as a name literal. AND, OR and NOT stay Name tokens and are told
                // apart by the parser.
                struct { const char* word; WhereOp op; } mnemonics[] = {
                    {"EQ", WhereOp::Eq}, {"NE", WhereOp::Ne}, {"LT", WhereOp::Lt},
                    {"LE", WhereOp::Le}, {"GT", WhereOp::Gt}, {"GE", WhereOp::Ge},
                };
                tok.kind = Token::Name;
                tok.text = w;
                for (auto& m : mnemonics)
                    if (word_is(w, m.word)) {
                        tok.kind = Token::Op;
                        tok.op = m.op;
                    }
                tokens_.push_back(tok);
                i = k;
                continue;
            }
            // A sign is taken only as the first character of a number, or right after e or E, so
            // "1e-3" is one token. Letters are swallowed too, so "12abc" becomes one token and
            // fails as a number. In "5-3", the "-3" starts a second number, which the parser then
            // refuses as extra text.
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
                size_t k = i;
                if (t[k] == '-' || t[k] == '+') ++k;
                while (k < t.size() && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == '.' ||
                                        ((t[k] == '-' || t[k] == '+') && (t[k - 1] == 'e' || t[k - 1] == 'E'))))
                    ++k;
                tok.kind = Token::Number;
                tok.text = t.substr(i, k - i);
                double v;
                if (parse_number(tok.text, v) != NumberText::Number)
                    return fail(tok.column, "\"" + tok.text + "\" is not a number.");
                tokens_.push_back(tok);
                i = k;
                continue;
            }
            // Tried before plain quoted text, because both begin with a quote.
            if (size_t end = 0; read_name_literal(t, i, tok.text, end)) {
                std::string why;
                if (!check_name_literal(tok.text, why)) return fail(tok.column, why);
                tok.kind = Token::Name;
                tok.literal = true;
                tokens_.push_back(tok);
                i = end;
                continue;
            }
            if (c == '\'' || c == '"') {
                size_t k = read_quoted(t, i, tok.text);
                // A result at or past the end of the text means no closing quote was found.
                // Otherwise it is the closing quote's index, which i then steps past.
                if (k >= t.size()) return fail(tok.column, "the quoted text that begins here has no closing quote.");
                tok.kind = Token::Text;
                tokens_.push_back(tok);
                i = k + 1;
                continue;
            }
            if (c == '(' || c == ')') {
                tok.kind = c == '(' ? Token::LParen : Token::RParen;
                tokens_.push_back(tok);
                ++i;
                continue;
            }
            // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
            // A lone "!", "^" or "~" has no meaning and is refused.
            auto two = [&](const char* s) { return t.compare(i, 2, s) == 0; };
            tok.kind = Token::Op;
            if (two("<=")) tok.op = WhereOp::Le, i += 2;
            else if (two(">=")) tok.op = WhereOp::Ge, i += 2;
            else if (two("^=") || two("~=") || two("!=")) tok.op = WhereOp::Ne, i += 2;
            else if (c == '=') tok.op = WhereOp::Eq, ++i;
            else if (c == '<') tok.op = WhereOp::Lt, ++i;
            else if (c == '>') tok.op = WhereOp::Gt, ++i;
            else return fail(tok.column, std::string("the character \"") + c + "\" has no meaning in a condition.");
            tokens_.push_back(tok);
        }
        Token end;
        end.kind = Token::End;
        // One past the text, so a fault at the end, such as a missing ")", points just after the
        // last character.
        end.column = t.size() + 1;
        tokens_.push_back(end);
        return true;
    }

    const Token& peek() const { return tokens_[pos_]; }
    // Never moves past the End token. Taking at the end keeps returning End, which fails as a
    // name, an operator or a value.
    const Token& take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    // A name literal is never a keyword, so 'and'n names a variable.
    bool peek_word(const char* w) const {
        return peek().kind == Token::Name && !peek().literal && word_is(peek().text, w);
    }

    // A chain of terms joined with one word; a single term stands alone.
    template <class Term>
    std::unique_ptr<WhereNode> chain(WhereNode::Kind kind, const char* word, Term term) {
        auto first = term();
        if (!first || !peek_word(word)) return first;
        auto n = std::make_unique<WhereNode>();
        n->kind = kind;
        n->parts.push_back(std::move(first));
        while (peek_word(word)) {
            take();
            auto next = term();
            if (!next) return nullptr;
            n->parts.push_back(std::move(next));
        }
        return n;
    }

    std::unique_ptr<WhereNode> parse_or() {
        return chain(WhereNode::Or, "OR", [this] { return parse_and(); });
    }

    std::unique_ptr<WhereNode> parse_and() {
        return chain(WhereNode::And, "AND", [this] { return parse_not(); });
    }

    // Parentheses and NOT nest; past kMaxWhereDepth levels the text is
    // refused rather than risking the stack.
    bool enter(const Token& at) {
        if (++depth_ <= kMaxWhereDepth) return true;
        fail(at.column, "the condition nests parentheses and NOT more than " + std::to_string(kMaxWhereDepth) +
                            " levels deep. Simplify it.");
        return false;
    }

    std::unique_ptr<WhereNode> parse_not() {
        if (peek_word("NOT")) {
            if (!enter(peek())) return nullptr;
            take();
            // NOT binds tighter than AND, and AND tighter than OR: "not a=1 and b=2" means (not
            // a=1) and b=2.
            auto inner = parse_not();
            --depth_;
            if (!inner) return nullptr;
            auto n = std::make_unique<WhereNode>();
            n->kind = WhereNode::Not;
            n->parts.push_back(std::move(inner));
            return n;
        }
        return parse_primary();
    }

    std::unique_ptr<WhereNode> parse_primary() {
        if (peek().kind == Token::LParen) {
            if (!enter(peek())) return nullptr;
            take();
            auto inner = parse_or();
            --depth_;
            if (!inner) return nullptr;
            if (peek().kind != Token::RParen) {
                fail(peek().column, "a \")\" is missing here.");
                return nullptr;
            }
            take();
            return inner;
        }
        // The variable always comes first, so "1 = x" is refused.
        const Token& name = take();
        if (name.kind != Token::Name) {
            fail(name.column, "a variable name must begin each comparison.");
            return nullptr;
        }
        int index = table_.find(name.text);
        if (index < 0) {
            fail(name.column, "there is no variable \"" + name.text + "\" in the data set.");
            return nullptr;
        }
        const Variable& var = table_.vars[static_cast<size_t>(index)];
        const Token& op = take();
        if (op.kind != Token::Op) {
            fail(op.column, "a comparison such as =, ^=, <, <=, >, >= (or EQ, NE, LT, LE, GT, GE) must follow " +
                                name.text + ".");
            return nullptr;
        }
        const Token& value = take();
        auto n = std::make_unique<WhereNode>();
        n->var = &var;
        n->op = op.op;
        n->numeric = var.type == VARIABLE_NUMERIC;
        if (value.kind == Token::Number) {
            if (!n->numeric) {
                fail(value.column, var.name + " is character; compare it with a quoted text.");
                return nullptr;
            }
            // The result is not checked, because tokenize has already accepted this text as a
            // number.
            parse_number(value.text, n->number);
        } else if (value.kind == Token::Text) {
            if (n->numeric) {
                fail(value.column, var.name + " is numeric; compare it with a number.");
                return nullptr;
            }
            n->text = value.text;
        } else {
            fail(value.column, "a number or a quoted text must follow the comparison.");
            return nullptr;
        }
        return n;
    }

    // References, so the Parser must not outlive the text or the table; it lives only inside
    // compile_where_text.
    const std::string& text_;
    const Table& table_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int depth_ = 0;
    size_t fault_column_ = 0;
    std::string fault_;
};

}  // namespace

// `row` must be laid out as a row of `table`, since each comparison reads its variable's stored_at
// from that table.
bool WhereFilter::matches(const unsigned char* row) const { return eval(*root, row, *table); }

// On failure, `column` is a 1-based place in `text` and `why` says what is wrong. On success the
// filter shares `table`, which keeps alive the variables that its nodes point to.
std::unique_ptr<WhereFilter> compile_where_text(const std::string& text, std::shared_ptr<const Table> table,
                                                size_t& column, std::string& why) {
    if (!table) {
        column = 1;
        why = "the data set is not open.";
        return nullptr;
    }
    Parser p(text, *table);
    auto root = p.parse(column, why);
    if (!root) return nullptr;
    auto f = std::make_unique<WhereFilter>();
    f->text = text;
    f->table = std::move(table);
    f->root = std::move(root);
    return f;
}

}  // namespace mh
