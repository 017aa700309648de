// The parse of one statement: the driver over the module's LL(1) tables,
// the actions its productions call, and the state they share.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/operations.h"
#include "core/statements.h"
#include "parser/grammar_view.h"
#include "parser/lexer.h"
#include "parser/statement_parser.h"

namespace mh {

struct DataSet;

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
    MSG_NOT_AN_OPTION_MEANT = 14,
    MSG_SOURCE_NOT_OPENED = 15,
    MSG_SOURCE_AFTER_PROC_ERROR = 16,
    MSG_VARIABLE_IN_EMPTY_FILE = 17,
    MSG_TRACE = 20,
    MSG_NOT_A_NAME = 300,
};

// Marks the slots whose lists the parser keeps (OptionSlot byte 0).
constexpr uint8_t SLOT_TEXT_LIST = 'L';
constexpr uint8_t SLOT_NUMBER_LIST = 'N';
constexpr uint8_t SLOT_VARIABLES = 'V';

struct ParseContext {
    Host& host;
    StatementParser& parser;
    GrammarView& grammar;
    const Step& step;
    int32_t mode;
    ParsedStatement* proc = nullptr;
    int proc_slots = 0;
    bool proc_failed = false;                                  // the PROC statement had an error
    std::unordered_map<const void*, std::string> dataset_names;
    std::unordered_map<int, std::string> unopened;             // slot -> the data set that did not open
};

// The parse of one statement.
class StatementRun {
public:
    StatementRun(ParseContext& ctx, const Statement& s, bool first)
        : ctx_(ctx), g_(ctx.grammar), statement_(s), text_(s.text), first_line_(s.first_line), first_(first),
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
    // What may stand where `symbol` failed, one word per terminal; the
    // keywords among them also into `keywords` when it is given.
    std::vector<std::string> expected_words(int symbol, std::vector<std::string>* keywords) const;
    std::string expected(int symbol) const;
    std::string statement_keywords(int symbol) const;
    std::string describe(int terminal) const;
    std::string shown(const Token& t) const;
    std::string missing_semicolon(const Token& t) const;
    std::string statement_keyword() const;   // of the statement begun, "" before it begins
    template <class... A>
    void message(int number, A... args) {
        mh_issue_message(CATALOG, number, args...);
    }
    void trace(const std::string& text) {
        mh_issue_message(CATALOG, MSG_TRACE, text.c_str());
    }

    ParseContext& ctx_;
    GrammarView& g_;
    const Statement& statement_;
    const std::string& text_;
    int first_line_;
    bool first_;
    Lexer lexer_;
    Token la_;
    bool have_ = false;
    int last_line_ = 0;           // the line of the last token read, 0 before the first
    std::vector<int> stack_;

    ParsedStatement* stmt_ = nullptr;
    int slot_count_ = 0;
    bool is_proc_ = false;
    bool proc_pending_ = false;
    bool keyword_pending_ = false;
    std::string option_;          // the last keyword matched, for messages
    std::string valued_option_;   // the keyword before the last "=": the option a value belongs to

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

    bool dataset_failed_ = false;   // a data set did not open; the statement is read on
    bool dataset_name_pending_ = false;
    Token dataset_name_;
    std::string dataset_options_;
};

}  // namespace mh
