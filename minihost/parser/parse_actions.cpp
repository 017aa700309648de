// The actions the grammar's productions call: statements begun and ended,
// flags, values stored in option slots, data sets opened.
#include "parser/statement_run.h"

#include <cstring>

#include "core/bounds.h"
#include "core/host.h"
#include "core/text.h"
#include "data/data_library.h"

namespace mh {

// Parse actions fill in the ParsedStatement that BEGIN_STATEMENT allocates. They set its flags,
// write tokens into its option slots and open the data sets it names. perform runs one grammar
// action when the driver pops it off the stack. Several actions only record a pending request: a
// store, a range check, a variable name or a data set name. deliver then applies that request to
// the next terminal matched. Slot numbers run from 0 to slot_count_ inclusive, because
// BEGIN_STATEMENT allocates n + 1 slots. Lists that outgrow one slot live in the StatementParser,
// keyed by the slot's address, and the slot points into them.
OptionSlot* StatementRun::slot(int n) {
    if (!stmt_ || n < 0 || n > slot_count_) {
        message(MSG_BAD_GRAMMAR, "an action names an option slot outside its statement");
        return nullptr;
    }
    return &stmt_->options[n];
}

bool StatementRun::check_range(const Token& t) {
    // The check is one-shot: it is cleared before anything else, so a range asked for covers only
    // the next terminal, even one that is not numeric.
    range_pending_ = false;
    if (t.code != TOKEN_INT && t.code != TOKEN_NBR && t.code != TOKEN_DATE && t.code != TOKEN_TIME && t.code != TOKEN_DATETIME)
        return true;
    // A bound always has a minimum, and it has a maximum only when RANGE_CHECK was given a second
    // argument. For example, arguments (1, 10) reject 0 and 11, while (1) alone rejects only
    // values below 1.
    Bound bound{static_cast<double>(range_min_)};
    if (range_has_max_) bound.max = range_max_;
    if (within(bound, t.number)) return true;
    if (range_has_max_)
        message(MSG_OUT_OF_RANGE, t.line, t.text.c_str(), valued_option_.c_str(), static_cast<double>(range_min_),
                static_cast<double>(range_max_));
    else
        message(MSG_BELOW_MINIMUM, t.line, t.text.c_str(), valued_option_.c_str(), static_cast<double>(range_min_));
    return false;
}

bool StatementRun::store(const Token& t) {
    // The pending store is copied and reset first, so it is consumed even when the slot turns out
    // to be invalid and false is returned.
    PendingStore s = store_;
    store_ = PendingStore{};
    OptionSlot* o = slot(s.slot);
    if (!o) return false;
    bool numeric = s.kind == OPTION_NUMBER;
    // A plain store overwrites the slot. An earlier appended list stays in the parser's maps,
    // keyed by this slot.
    if (!s.append) {
        if (numeric) {
            o->kind = OPTION_NUMBER;
            o->value.number = t.number;
            o->data = nullptr;
        } else {
            o->kind = static_cast<uint8_t>(s.kind);
            o->value.length = static_cast<int32_t>(t.text.size());
            // copy_text takes zero-filled storage, so the copy is NUL-terminated while
            // value.length still gives its size.
            o->data = ctx_.parser.copy_text(t.text);
        }
        return true;
    }
    if (numeric) {
        // The list lives in the parser and can reallocate on push_back, so count and data are
        // refreshed after every append.
        auto& list = ctx_.parser.number_list(o);
        list.push_back(t.number);
        o->reserved_00 = SLOT_NUMBER_LIST;
        o->kind = OPTION_NUMBER;
        o->value.count = static_cast<int32_t>(list.size());
        o->data = list.data();
        return true;
    }
    auto& list = ctx_.parser.text_list(o);
    // Items go into a deque, which keeps the earlier items in place as it grows, so the front
    // pointer stored below stays usable.
    list.items.push_back(t.text);
    o->reserved_00 = SLOT_TEXT_LIST;
    o->kind = static_cast<uint8_t>(s.kind);
    // Read as a single text, a list shows its first item.
    o->value.length = static_cast<int32_t>(list.items.front().size());
    o->data = list.items.front().data();
    return true;
}

bool StatementRun::open_dataset_slot(int n) {
    OptionSlot* o = slot(n);
    if (!o) return false;
    const Token& t = dataset_name_;
    std::string error;
    DataSet* data = nullptr;
    std::string display;
    // A quoted name is opened as a path and shown with its quotes. Any other name is split into a
    // library and a member.
    if (t.code == TOKEN_QS) {
        display = "'" + t.text + "'";
        data = open_dataset_path(ctx_.host, t.text, dataset_options_, error);
    } else {
        std::string library, member = t.text;
        // A two-level name splits at its first dot: "lib.cls" gives the library "lib" and the
        // member "cls".
        if (t.code == TOKEN_COMPOUND) {
            size_t dot = t.text.find('.');
            library = t.text.substr(0, dot);
            member = t.text.substr(dot + 1);
        } else if (t.code == TOKEN_FMT) {
            // A format-shaped name keeps only what precedes the dot as the member, with no
            // library.
            member = t.text.substr(0, t.text.find('.'));
        }
        // With no library the displayed name is WORK.member, upper-cased. For example, "cls" is
        // shown as "WORK.CLS".
        display = upper_text(library.empty() ? "WORK." + member : library + "." + member);
        data = open_dataset(ctx_.host, library, member, dataset_options_, error);
    }
    if (!data) {
        if (!error.empty()) ctx_.host.log().line(error);
        // A data set too large to hold has been named as such; the parse
        // ends after this statement.
        if (!ctx_.host.service_out_of_memory())
            message(MSG_DATASET_NOT_OPENED, t.line, display.c_str(), option_.c_str());
        // The statement is read on, so that the data sets named after this
        // one open and their variables are looked up.
        ctx_.unopened[n] = display;
        // Failure returns true so the rest of the statement is still parsed. The flag makes run()
        // return false once the tables are done.
        dataset_failed_ = true;
        return true;
    }
    // The display name is remembered by handle, and the slot holds only the handle, with no data
    // pointer.
    ctx_.dataset_names[data] = display;
    o->kind = OPTION_NUMBER;
    o->value.handle = data;
    o->data = nullptr;
    return true;
}

bool StatementRun::perform(int a) {
    int type = g_.action_type(a);
    // Missing arguments read as 0 through arg below, so an action given fewer arguments than it
    // uses sees zeros.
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
        // Only a flag is set here. The next BEGIN_STATEMENT copies it into is_proc_, which marks
        // the statement it allocates as the PROC statement.
        proc_pending_ = true;
        return true;
    case BEGIN_STATEMENT: {
        int n = arg(0);
        // The bound is on n. The statement gets n + 1 slots, numbered 0 through n, and slot()
        // accepts exactly that range.
        if (n < 0 || n > 4096) {
            message(MSG_BAD_GRAMMAR, "a statement asks for an option block out of range");
            return false;
        }
        stmt_ = reinterpret_cast<ParsedStatement*>(ctx_.parser.allocate(sizeof(ParsedStatement)));
        stmt_->options = reinterpret_cast<OptionSlot*>(ctx_.parser.allocate(sizeof(OptionSlot) * (n + 1)));
        // The keyword field is blank-padded. deliver fills it from the first terminal matched
        // after the statement begins, because keyword_pending_ is set below.
        std::memset(stmt_->keyword, ' ', sizeof stmt_->keyword);
        stmt_->source_line = first_line_;
        slot_count_ = n;
        is_proc_ = proc_pending_;
        keyword_pending_ = true;
        variable_source_ = 0;
        return true;
    }
    case END_STATEMENT:
        // BY mode needs BY variables: a BY statement that was refused
        // leaves the step without groups, as if it had none.
        if (stmt_ && is_proc_ && !by_variables(ctx_.host).empty())
            set_statement_flag(stmt_->flags, FLAG_PROC_BY_GROUPS);
        return true;
    case SET_FLAG:
        // Flags 0 to 255 are accepted. Anything else, or a flag before any statement has begun, is
        // a grammar error.
        if (!stmt_ || arg(0) < 0 || arg(0) >= 256) {
            message(MSG_BAD_GRAMMAR, "a flag is out of range");
            return false;
        }
        set_statement_flag(stmt_->flags, arg(0));
        return true;
    case STORE_VALUE:
    case APPEND_VALUE:
        // The store waits for the next terminal. deliver then calls store(), which writes the
        // token into slot arg(0) as kind arg(1), appending when the action was APPEND_VALUE.
        store_ = PendingStore{arg(0), arg(1), type == APPEND_VALUE};
        // The slot is checked now, so a bad slot number fails at the action rather than at the
        // token.
        return slot(arg(0)) != nullptr;
    case STORE_VARIABLES: {
        OptionSlot* o = slot(arg(0));
        if (!o) return false;
        // A repeated option replaces the earlier variables.
        ctx_.parser.forget_variables(o);
        // The slot is reset to an empty variable list. variable_slot_ and the cleared item_names_
        // collect the names that follow.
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
        // The presence of a maximum depends on the argument count, not on its value, so an
        // explicit maximum of 0 still counts as one.
        range_has_max_ = args.size() > 1;
        range_max_ = arg(1);
        return true;
    case APPEND_CODE: {
        OptionSlot* o = slot(arg(0));
        if (!o) return false;
        // Unlike APPEND_VALUE, the appended number comes from the grammar's argument, not from a
        // token, and it takes effect at once.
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
        // Only the text form of data set options makes the lexer capture everything up to the
        // closing parenthesis into dataset_options_. That text is used by the next
        // open_dataset_slot.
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

}  // namespace mh
