#include "parser/statement_parser.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "core/operations.h"
#include "core/statements.h"
#include "core/text.h"
#include "data/data_library.h"
#include "parser/grammar_view.h"
#include "parser/lexer.h"

namespace mh {

namespace {

// Catalog 129: the statement parser's messages.
constexpr int CATALOG = 129;
enum ParserMessage : int {
    MSG_SYNTAX = 1,
    MSG_NOT_A_STATEMENT = 2,
    MSG_NOT_AN_OPTION = 3,
    MSG_ENDS_EARLY = 4,
    MSG_VARIABLE_MISSING = 5,
    MSG_NO_VARIABLE_SOURCE = 6,
    MSG_DATASET_NOT_OPENED = 7,
    MSG_OUT_OF_RANGE = 8,
    MSG_BELOW_MINIMUM = 9,
    MSG_BAD_TOKEN = 10,
    MSG_VARIABLE_RANGE = 11,
    MSG_OPTIONS_NOT_CLOSED = 12,
    MSG_BAD_GRAMMAR = 13,
    MSG_TRACE = 20,
};

// Marks the slots whose lists the parser keeps (OptionSlot byte 0).
constexpr uint8_t SLOT_TEXT_LIST = 'L';
constexpr uint8_t SLOT_NUMBER_LIST = 'N';
constexpr uint8_t SLOT_VARIABLES = 'V';

constexpr size_t MAX_STACK = 100000;

std::string variable_name(const DataSet* data, int number) {
    const VariableInfo* info = variable_info(data, number);
    if (!info) return "";
    int n = info->name.length;
    if (n < 0) n = 0;
    if (n > 32) n = 32;
    std::string s(info->name.text, static_cast<size_t>(n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool equal_nocase(const std::string& a, const std::string& b) { return upper_text(a) == upper_text(b); }

// Splits a name into its stem and trailing number (x12 -> x, 12).
bool split_number(const std::string& name, std::string& stem, long& number) {
    size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    if (i == name.size() || name.size() - i > 9) return false;
    stem = name.substr(0, i);
    number = std::atol(name.c_str() + i);
    return true;
}

// Adds the variables `first` to `last` of `data`, in order: only the
// numeric or only the character ones when the list form asks for that.
void add_variables_of_form(const DataSet* data, int first, int last, int form, std::vector<int32_t>& found) {
    bool numeric_only = form == VARLIST_NUMERIC_RANGE || form == VARLIST_ALL_NUMERIC;
    bool character_only = form == VARLIST_CHARACTER_RANGE || form == VARLIST_ALL_CHARACTER;
    for (int i = first; i <= last; ++i) {
        const VariableInfo* info = variable_info(data, i);
        if (!info) continue;
        if (numeric_only && info->type != VARIABLE_NUMERIC) continue;
        if (character_only && info->type != VARIABLE_CHARACTER) continue;
        found.push_back(i);
    }
}

struct ParseContext {
    Host& host;
    StatementParser& parser;
    GrammarView& grammar;
    const Step& step;
    int32_t mode;
    ParsedStatement* proc = nullptr;
    int proc_slots = 0;
    std::unordered_map<const void*, std::string> dataset_names;
};

// The parse of one statement.
class StatementRun {
public:
    StatementRun(ParseContext& ctx, const Statement& s, bool first)
        : ctx_(ctx), g_(ctx.grammar), text_(s.text), first_(first),
          lexer_(ctx.grammar, s.text, s.first_line, first ? proc_word_end(s.text) : 0) {}

    // Runs the tables over the statement; false after an error (logged).
    bool run();
    ParsedStatement* statement() const { return stmt_; }
    bool is_proc() const { return is_proc_; }
    int slot_count() const { return slot_count_; }

private:
    static size_t proc_word_end(const std::string& text);
    Token& look();
    bool matches(int terminal, const Token& t) const;
    bool deliver(int terminal, const Token& t);
    bool perform(int action);
    bool store(const Token& t);
    bool check_range(const Token& t);
    bool resolve_item(int form);
    bool open_dataset_slot(int slot);
    DataSet* source_data(std::string& option);
    OptionSlot* slot(int n);

    void syntax_error(int symbol, const Token& t);
    std::string expected(int symbol) const;
    std::string statement_keywords(int symbol) const;
    std::string describe(int terminal) const;
    std::string shown(const Token& t) const;
    template <class... A>
    void message(int number, A... args) {
        mh_issue_message(CATALOG, number, args...);
    }
    void trace(const std::string& text) {
        mh_issue_message(CATALOG, MSG_TRACE, text.c_str());
    }

    ParseContext& ctx_;
    GrammarView& g_;
    const std::string& text_;
    bool first_;
    Lexer lexer_;
    Token la_;
    bool have_ = false;
    std::vector<int> stack_;

    ParsedStatement* stmt_ = nullptr;
    int slot_count_ = 0;
    bool is_proc_ = false;
    bool proc_pending_ = false;
    bool keyword_pending_ = false;
    std::string option_;          // the last keyword matched, for messages

    struct PendingStore {
        int slot = -1;
        int kind = 0;
        bool append = false;
    } store_;
    bool range_pending_ = false;
    int range_min_ = 0;
    bool range_has_max_ = false;
    int range_max_ = 0;

    int variable_slot_ = -1;
    int variable_source_ = 0;
    bool variable_name_pending_ = false;
    std::vector<std::string> item_names_;
    int item_line_ = 0;

    bool dataset_name_pending_ = false;
    Token dataset_name_;
    std::string dataset_options_;
};

size_t StatementRun::proc_word_end(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\r\n\f\v");
    if (i == std::string::npos) return 0;
    size_t j = i;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    return upper_text(text.substr(i, j - i)) == "PROC" ? j : 0;
}

Token& StatementRun::look() {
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
    if (dot == std::string::npos || dot == 0) return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(t.text[i]))) return false;
    return true;
}

bool StatementRun::matches(int terminal, const Token& t) const {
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
        if (symbol < 0) {
            if (!perform(-symbol - 1)) return false;
            continue;
        }
        Token& t = look();
        if (t.bad) {
            message(MSG_BAD_TOKEN, t.line, t.text.c_str());
            return false;
        }
        if (symbol <= g_.terminal_count()) {
            if (symbol == TOKEN_FMT && format_shaped(t)) t.code = TOKEN_FMT;
            if (!matches(symbol, t)) {
                syntax_error(symbol, t);
                return false;
            }
            Token matched = t;
            have_ = false;
            if (!deliver(symbol, matched)) return false;
            continue;
        }
        int k = symbol - g_.first_nonterminal();
        int p = -1;
        if (t.keyword) p = g_.predict(k, t.keyword);
        if (p < 0) p = g_.predict(k, t.code);
        if (p < 0 && format_shaped(t) && (p = g_.predict(k, TOKEN_FMT)) >= 0) t.code = TOKEN_FMT;
        if (p < 0) {
            syntax_error(symbol, t);
            return false;
        }
        int count = 0;
        const int16_t* rhs = g_.rhs(p, count);
        for (int i = 0; i < count; ++i) stack_.push_back(rhs[i]);
    }
    return true;
}

bool StatementRun::deliver(int terminal, const Token& t) {
    if (ctx_.mode & PARSE_MODE_SYN)
        trace("SYN: line " + std::to_string(t.line) + ": " + shown(t) + " read as " + describe(terminal));
    bool as_keyword = t.code == TOKEN_NAMEX && t.keyword && terminal == t.keyword;
    if (keyword_pending_ && stmt_) {
        keyword_pending_ = false;
        std::string k = upper_text(t.text);
        std::memset(stmt_->keyword, ' ', sizeof stmt_->keyword);
        std::memcpy(stmt_->keyword, k.data(), k.size() < sizeof stmt_->keyword ? k.size() : sizeof stmt_->keyword);
    }
    if (as_keyword) option_ = upper_text(t.text);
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
    if (range_pending_ || store_.slot >= 0) {
        if (range_pending_ && !check_range(t)) return false;
        if (store_.slot >= 0 && !store(t)) return false;
    }
    return true;
}

OptionSlot* StatementRun::slot(int n) {
    if (!stmt_ || n < 0 || n > slot_count_) {
        message(MSG_BAD_GRAMMAR, "an action names an option slot outside its statement");
        return nullptr;
    }
    return &stmt_->options[n];
}

bool StatementRun::check_range(const Token& t) {
    range_pending_ = false;
    double v = t.number;
    if (t.code != TOKEN_INT && t.code != TOKEN_NBR && t.code != TOKEN_DATE && t.code != TOKEN_TIME && t.code != TOKEN_DATETIME)
        return true;
    if (v >= range_min_ && (!range_has_max_ || v <= range_max_)) return true;
    if (range_has_max_)
        message(MSG_OUT_OF_RANGE, t.line, t.text.c_str(), option_.c_str(), static_cast<double>(range_min_),
                static_cast<double>(range_max_));
    else
        message(MSG_BELOW_MINIMUM, t.line, t.text.c_str(), option_.c_str(), static_cast<double>(range_min_));
    return false;
}

bool StatementRun::store(const Token& t) {
    PendingStore s = store_;
    store_ = PendingStore{};
    OptionSlot* o = slot(s.slot);
    if (!o) return false;
    bool numeric = s.kind == OPTION_NUMBER;
    if (!s.append) {
        if (numeric) {
            o->kind = OPTION_NUMBER;
            o->value.number = t.number;
            o->data = nullptr;
        } else {
            o->kind = static_cast<uint8_t>(s.kind);
            o->value.length = static_cast<int32_t>(t.text.size());
            o->data = ctx_.parser.copy_text(t.text);
        }
        return true;
    }
    if (numeric) {
        auto& list = ctx_.parser.number_list(o);
        list.push_back(t.number);
        o->reserved_00 = SLOT_NUMBER_LIST;
        o->kind = OPTION_NUMBER;
        o->value.count = static_cast<int32_t>(list.size());
        o->data = list.data();
        return true;
    }
    auto& list = ctx_.parser.text_list(o);
    list.items.push_back(t.text);
    o->reserved_00 = SLOT_TEXT_LIST;
    o->kind = static_cast<uint8_t>(s.kind);
    // Read as a single text, a list shows its first item.
    o->value.length = static_cast<int32_t>(list.items.front().size());
    o->data = list.items.front().data();
    return true;
}

DataSet* StatementRun::source_data(std::string& option) {
    option = g_.dataset_option(variable_source_);
    ParsedStatement* proc = ctx_.proc;
    if (!proc || variable_source_ <= 0 || variable_source_ > ctx_.proc_slots) return nullptr;
    return static_cast<DataSet*>(proc->options[variable_source_].value.handle);
}

bool StatementRun::resolve_item(int form) {
    std::vector<std::string> names;
    names.swap(item_names_);
    OptionSlot* o = slot(variable_slot_);
    if (!o) return false;
    std::string option;
    DataSet* data = source_data(option);
    int line = names.empty() ? lexer_.line() : item_line_;
    if (!data) {
        if (option.empty()) {
            message(MSG_BAD_GRAMMAR, "variables are looked up in a data set that no option of the grammar opens");
            return false;
        }
        std::string what = names.empty() ? option_ : names.front();
        message(MSG_NO_VARIABLE_SOURCE, line, what.c_str(), option.c_str(), ctx_.step.procedure.c_str());
        return false;
    }
    const std::string& data_name = ctx_.dataset_names[data];
    auto find = [&](const std::string& name, int& number) {
        number = find_variable_number(data, name);
        if (number > 0) return true;
        message(MSG_VARIABLE_MISSING, line, name.c_str(), data_name.c_str(), option.c_str());
        return false;
    };
    auto range_error = [&](const std::string& why) {
        std::string written = names.size() == 2 ? names[0] + "-" + names[1] : (names.empty() ? "" : names[0]);
        message(MSG_VARIABLE_RANGE, line, written.c_str(), why.c_str());
        return false;
    };
    std::vector<int32_t> found;
    int count = variable_count(data);
    switch (form) {
    case VARLIST_NAME: {
        int n = 0;
        if (names.size() != 1 || !find(names[0], n)) return names.size() == 1 ? false : range_error("one name is needed");
        found.push_back(n);
        break;
    }
    case VARLIST_NUMBERED_RANGE: {
        std::string stem1, stem2;
        long a = 0, b = 0;
        if (names.size() != 2) return range_error("two names are needed");
        if (!split_number(names[0], stem1, a) || !split_number(names[1], stem2, b) || !equal_nocase(stem1, stem2))
            return range_error("both names need the same stem followed by a number, as in x1-x5");
        if (a > b) return range_error("the first number must not be larger than the second");
        if (b - a > 100000) return range_error("the range is too long");
        for (long i = a; i <= b; ++i) {
            int n = 0;
            if (!find(stem1 + std::to_string(i), n)) return false;
            found.push_back(n);
        }
        break;
    }
    case VARLIST_POSITION_RANGE:
    case VARLIST_NUMERIC_RANGE:
    case VARLIST_CHARACTER_RANGE: {
        int a = 0, b = 0;
        if (names.size() != 2) return range_error("two names are needed");
        if (!find(names[0], a) || !find(names[1], b)) return false;
        if (a > b) return range_error("the first variable must come before the second in the data set");
        add_variables_of_form(data, a, b, form, found);
        break;
    }
    case VARLIST_PREFIX: {
        if (names.size() != 1) return range_error("one prefix is needed");
        std::string prefix = upper_text(names[0]);
        for (int i = 1; i <= count; ++i)
            if (upper_text(variable_name(data, i)).compare(0, prefix.size(), prefix) == 0) found.push_back(i);
        if (found.empty()) return range_error("no variable of " + data_name + " begins with " + names[0]);
        break;
    }
    case VARLIST_ALL_NUMERIC:
    case VARLIST_ALL_CHARACTER:
    case VARLIST_ALL:
        add_variables_of_form(data, 1, count, form, found);
        break;
    default:
        message(MSG_BAD_GRAMMAR, "a variable-list item has an unknown form");
        return false;
    }
    auto& list = ctx_.parser.variable_list(o);
    list.insert(list.end(), found.begin(), found.end());
    o->reserved_00 = SLOT_VARIABLES;
    o->kind = OPTION_NAME;
    o->value.count = static_cast<int32_t>(list.size());
    o->data = list.empty() ? nullptr : list.data();
    return true;
}

bool StatementRun::open_dataset_slot(int n) {
    OptionSlot* o = slot(n);
    if (!o) return false;
    const Token& t = dataset_name_;
    std::string error;
    DataSet* data = nullptr;
    std::string display;
    if (t.code == TOKEN_QS) {
        display = "'" + t.text + "'";
        data = open_dataset_path(ctx_.host, t.text, dataset_options_, error);
    } else {
        std::string library, member = t.text;
        if (t.code == TOKEN_COMPOUND) {
            size_t dot = t.text.find('.');
            library = t.text.substr(0, dot);
            member = t.text.substr(dot + 1);
        } else if (t.code == TOKEN_FMT) {
            member = t.text.substr(0, t.text.find('.'));
        }
        display = upper_text(library.empty() ? "WORK." + member : library + "." + member);
        data = open_dataset(ctx_.host, library, member, dataset_options_, error);
    }
    if (!data) {
        if (!error.empty()) ctx_.host.log().line(error);
        message(MSG_DATASET_NOT_OPENED, t.line, display.c_str(), option_.c_str());
        return false;
    }
    ctx_.dataset_names[data] = display;
    o->kind = OPTION_NUMBER;
    o->value.handle = data;
    o->data = nullptr;
    return true;
}

bool StatementRun::perform(int a) {
    int type = g_.action_type(a);
    std::vector<int> args = g_.action_arguments(a);
    if (ctx_.mode & PARSE_MODE_SEM) {
        std::string text = "SEM: action " + std::to_string(type);
        for (int v : args) text += " " + std::to_string(v);
        trace(text);
    }
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : 0; };
    switch (type) {
    case PROC_STATEMENT:
        if (!first_) {
            // The procedure's own statement stands only at the head of the step.
            message(MSG_NOT_A_STATEMENT, look().line, ("\"" + upper_text(look().text) + "\"").c_str(),
                    ctx_.step.procedure.c_str(), statement_keywords(g_.first_nonterminal()).c_str());
            return false;
        }
        proc_pending_ = true;
        return true;
    case BEGIN_STATEMENT: {
        int n = arg(0);
        if (n < 0 || n > 4096) {
            message(MSG_BAD_GRAMMAR, "a statement asks for an option block out of range");
            return false;
        }
        stmt_ = reinterpret_cast<ParsedStatement*>(ctx_.parser.allocate(sizeof(ParsedStatement)));
        stmt_->options = reinterpret_cast<OptionSlot*>(ctx_.parser.allocate(sizeof(OptionSlot) * (n + 1)));
        std::memset(stmt_->keyword, ' ', sizeof stmt_->keyword);
        slot_count_ = n;
        is_proc_ = proc_pending_;
        keyword_pending_ = true;
        variable_source_ = 0;
        return true;
    }
    case END_STATEMENT:
        if (stmt_ && is_proc_) {
            for (const Statement& h : ctx_.step.host_statements)
                if (first_word(h.text) == "BY") set_statement_flag(stmt_->flags, FLAG_PROC_BY_GROUPS);
        }
        return true;
    case SET_FLAG:
        if (!stmt_ || arg(0) < 0 || arg(0) >= 256) {
            message(MSG_BAD_GRAMMAR, "a flag is out of range");
            return false;
        }
        set_statement_flag(stmt_->flags, arg(0));
        return true;
    case STORE_VALUE:
    case APPEND_VALUE:
        store_ = PendingStore{arg(0), arg(1), type == APPEND_VALUE};
        return slot(arg(0)) != nullptr;
    case STORE_VARIABLES: {
        OptionSlot* o = slot(arg(0));
        if (!o) return false;
        // A repeated option replaces the earlier variables.
        ctx_.parser.forget_variables(o);
        o->reserved_00 = SLOT_VARIABLES;
        o->kind = OPTION_NAME;
        o->value.count = 0;
        o->data = nullptr;
        variable_slot_ = arg(0);
        item_names_.clear();
        return true;
    }
    case VARIABLE_NAME:
        variable_name_pending_ = true;
        return true;
    case VARLIST_ITEM_FORM:
        return resolve_item(arg(0));
    case DATASET_NAME:
        dataset_name_pending_ = true;
        return true;
    case STORE_DATASET:
        return open_dataset_slot(arg(0));
    case RANGE_CHECK:
        range_pending_ = true;
        range_min_ = arg(0);
        range_has_max_ = args.size() > 1;
        range_max_ = arg(1);
        return true;
    case APPEND_CODE: {
        OptionSlot* o = slot(arg(0));
        if (!o) return false;
        auto& list = ctx_.parser.number_list(o);
        list.push_back(arg(1));
        o->reserved_00 = SLOT_NUMBER_LIST;
        o->kind = OPTION_NUMBER;
        o->value.count = static_cast<int32_t>(list.size());
        o->data = list.data();
        return true;
    }
    case STORE_CODE: {
        OptionSlot* o = slot(arg(0));
        if (!o) return false;
        o->kind = OPTION_NUMBER;
        o->value.number = arg(1);
        o->data = nullptr;
        return true;
    }
    case VARIABLE_SOURCE:
        variable_source_ = arg(0);
        return true;
    case DATASET_OPTIONS:
        if (arg(0) == DATASET_OPTIONS_TEXT && !lexer_.capture_to_close(dataset_options_)) {
            message(MSG_OPTIONS_NOT_CLOSED, lexer_.line(), option_.c_str());
            return false;
        }
        return true;
    case HOST_DIRECTIVE:
        return true;
    default:
        // Types the procedure's productions never use.
        return true;
    }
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
    if (text.size() > 1 && text.back() == '$') text.pop_back();
    return text;
}

std::string StatementRun::shown(const Token& t) const {
    if (t.code == TOKEN_ENDJB) return "the end of the statement";
    if (t.code == TOKEN_QS) return "'" + t.text + "'";
    return "\"" + t.text + "\"";
}

std::string StatementRun::expected(int symbol) const {
    // The cheapest completion from here: the failing symbol, then what is
    // still on the stack, up to the end of the statement.
    std::vector<int> terminals;
    bool ended = false;
    auto add = [&](int s) {
        if (s < 0 || ended) return;
        std::vector<int> more;
        if (s <= g_.terminal_count()) more.push_back(s);
        else more = g_.continuation(s - g_.first_nonterminal());
        for (int t : more) {
            if (t == TOKEN_ENDJB || t == g_.end_marker()) {
                ended = true;
                return;
            }
            terminals.push_back(t);
        }
    };
    add(symbol);
    for (size_t i = stack_.size(); i-- > 0 && !ended && terminals.size() < 6;) add(stack_[i]);
    if (terminals.empty()) return describe(TOKEN_ENDJB);
    std::string out;
    for (size_t i = 0; i < terminals.size() && i < 6; ++i) {
        if (!out.empty()) out += ' ';
        out += describe(terminals[i]);
    }
    if (terminals.size() > 6) out += " ...";
    return out;
}

std::string StatementRun::statement_keywords(int symbol) const {
    // The keywords that may begin a statement here, from the prediction row.
    std::string out;
    if (symbol <= g_.terminal_count()) return describe(symbol);
    int k = symbol - g_.first_nonterminal();
    for (int t = g_.token_classes() + 1; t < g_.end_marker(); ++t) {
        if (g_.predict(k, t) < 0) continue;
        std::string word = describe(t);
        // The statement that opens the step is no choice after it.
        if (!first_ && word == ctx_.step.procedure) continue;
        out += (out.empty() ? "" : ", ") + word;
    }
    return out.empty() ? expected(symbol) : out;
}

void StatementRun::syntax_error(int symbol, const Token& t) {
    std::string what = shown(t);
    std::string want = expected(symbol);
    if (t.code == TOKEN_ENDJB) {
        message(MSG_ENDS_EARLY, t.line, want.c_str());
    } else if (!stmt_ && t.code == TOKEN_NAMEX) {
        message(MSG_NOT_A_STATEMENT, t.line, what.c_str(), ctx_.step.procedure.c_str(),
                statement_keywords(symbol).c_str());
    } else if (stmt_ && t.code == TOKEN_NAMEX && symbol > g_.terminal_count()) {
        std::string keyword(stmt_->keyword, sizeof stmt_->keyword);
        while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
        message(MSG_NOT_AN_OPTION, t.line, what.c_str(), keyword.c_str(), want.c_str());
    } else {
        message(MSG_SYNTAX, t.line, what.c_str(), want.c_str());
    }
}

}  // namespace

StatementParser::StatementParser(Host& host) : host_(host) {
    host.add_step_end_hook([this] { release_storage(); });
}

char* StatementParser::allocate(size_t size) {
    blocks_.push_back(std::make_unique<char[]>(size ? size : 1));   // value-initialized: zero-filled
    return blocks_.back().get();
}

const char* StatementParser::copy_text(const std::string& text) {
    char* p = allocate(text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    return p;
}

StatementParser::TextList& StatementParser::text_list(const OptionSlot* slot) {
    auto& p = text_lists_[slot];
    if (!p) p = std::make_unique<TextList>();
    return *p;
}

std::vector<double>& StatementParser::number_list(const OptionSlot* slot) {
    auto& p = number_lists_[slot];
    if (!p) p = std::make_unique<std::vector<double>>();
    return *p;
}

std::vector<int32_t>& StatementParser::variable_list(const OptionSlot* slot) {
    auto& p = variable_lists_[slot];
    if (!p) p = std::make_unique<std::vector<int32_t>>();
    return *p;
}

void StatementParser::forget_variables(const OptionSlot* slot) {
    auto it = variable_lists_.find(slot);
    if (it != variable_lists_.end()) it->second->clear();
}

void StatementParser::release_storage() {
    text_lists_.clear();
    number_lists_.clear();
    variable_lists_.clear();
    blocks_.clear();
    bound_step_ = nullptr;
}

int32_t StatementParser::count_items(const OptionSlot* slot) const {
    if (!slot) return 0;
    auto it = text_lists_.find(slot);
    if (it != text_lists_.end()) return static_cast<int32_t>(it->second->items.size());
    return slot->kind == OPTION_TEXT ? 1 : 0;
}

const char* StatementParser::item(const OptionSlot* slot, int32_t index, int64_t* length) const {
    if (length) *length = 0;
    if (!slot || index < 0) return nullptr;
    auto it = text_lists_.find(slot);
    if (it != text_lists_.end()) {
        const auto& items = it->second->items;
        if (static_cast<size_t>(index) >= items.size()) return nullptr;
        if (length) *length = static_cast<int64_t>(items[static_cast<size_t>(index)].size());
        return items[static_cast<size_t>(index)].data();
    }
    if (slot->kind != OPTION_TEXT || index != 0) return nullptr;
    if (length) *length = slot->value.length;
    return static_cast<const char*>(slot->data);
}

void StatementParser::bind_step(KernelObject*, StepRecord* step) { bound_step_ = step; }

uint64_t StatementParser::step_value(int n) const {
    const auto& input = host_.service<StepInput>();
    const Step* step = input.step;
    switch (n) {
    case 1: return static_cast<uint64_t>(input.number);
    case 2: return step ? step->statements.size() : 0;
    case 3: return step ? static_cast<uint64_t>(step->first_line) : 0;
    case 4: return step ? static_cast<uint64_t>(step->last_line) : 0;
    default: return 0;
    }
}

int32_t StatementParser::parse(const GrammarDescriptor* grammar, ParseResult* result, const Step& step,
                               int32_t mode) {
    if (!result) return PARSE_STATUS_ERRORS;
    result->proc_statement = nullptr;
    result->status = 0;
    GrammarView view;
    std::string why;
    if (!view.load(grammar, why)) {
        mh_issue_message(CATALOG, MSG_BAD_GRAMMAR, why.c_str());
        result->status = PARSE_STATUS_ERRORS;
        return result->status;
    }
    ParseContext ctx{host_, *this, view, step, mode};
    ParsedStatement* last = nullptr;
    bool failed = false;
    for (size_t i = 0; i < step.statements.size(); ++i) {
        StatementRun run(ctx, step.statements[i], i == 0);
        if (!run.run()) {
            failed = true;
            continue;
        }
        ParsedStatement* s = run.statement();
        if (!s) continue;
        if (run.is_proc()) {
            ctx.proc = s;
            ctx.proc_slots = run.slot_count();
            result->proc_statement = s;
            last = s;
        } else if (last) {
            last->next = s;
            last = s;
        }
        // Without a PROC statement the others have no chain to join; its
        // error has been reported.
    }
    if (failed) result->status = PARSE_STATUS_ERRORS;
    return result->status;
}

}  // namespace mh
