/*
 * StatementParser owns everything a parse builds: zero-filled blocks, text copies, and lists keyed
 * by option slot address. The host's step-end hook calls release_storage, so pointers into that
 * storage last only until the step ends. parse loads the grammar view, then runs one StatementRun
 * per statement in order. It links each statement parsed after the PROC statement into a chain
 * headed by result->proc_statement. count_items and item let the module read a text slot as a
 * list, whether it holds a kept list or a single text.
 */
#include "parser/statement_parser.h"

#include <algorithm>
#include <cstring>

#include "core/host.h"
#include "core/operations.h"
#include "core/statements.h"
#include "parser/statement_run.h"

namespace mh {

StatementParser::StatementParser(Host& host) : host_(host) {
    // Everything allocated for the ParsedStatements is dropped when the step ends, together with
    // the step bound by bind_step.
    host.add_step_end_hook([this] { release_storage(); });
}

char* StatementParser::allocate(size_t size) {
    // Zero-size requests still get a one-byte block, so a valid distinct pointer is always
    // returned.
    blocks_.push_back(std::make_unique<char[]>(size ? size : 1));   // value-initialized: zero-filled
    return blocks_.back().get();
}

const char* StatementParser::copy_text(const std::string& text) {
    char* p = allocate(text.size() + 1);
    // No terminator is copied: the block is one byte longer than the text and zero-filled, so its
    // last byte is already NUL.
    std::memcpy(p, text.data(), text.size());
    return p;
}

StatementParser::TextList& StatementParser::text_list(const OptionSlot* slot) {
    // operator[] creates an empty entry on first use, so each slot address maps to exactly one
    // list for the rest of the step.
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
    // The list is emptied but kept, so a slot that had no variables is left untouched.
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
    // A slot with no kept list counts as one item when it holds a single text, and as zero
    // otherwise.
    return slot->kind == OPTION_TEXT ? 1 : 0;
}

const char* StatementParser::item(const OptionSlot* slot, int32_t index, int64_t* length) const {
    if (length) *length = 0;
    // length is zeroed first, so every null return also reports a length of 0.
    if (!slot || index < 0) return nullptr;
    auto it = text_lists_.find(slot);
    if (it != text_lists_.end()) {
        const auto& items = it->second->items;
        if (static_cast<size_t>(index) >= items.size()) return nullptr;
        if (length) *length = static_cast<int64_t>(items[static_cast<size_t>(index)].size());
        return items[static_cast<size_t>(index)].data();
    }
    // A single text answers only index 0, with the slot's own length and data.
    if (slot->kind != OPTION_TEXT || index != 0) return nullptr;
    if (length) *length = slot->value.length;
    return static_cast<const char*>(slot->data);
}

void StatementParser::bind_step(KernelObject*, StepRecord* step) { bound_step_ = step; }

uint64_t StatementParser::step_value(int n) const {
    const auto& input = host_.service<StepInput>();
    const Step* step = input.step;
    switch (n) {
    // Values 1 to 4 are the step number, the statement count, the first line and the last line.
    // Any other n, or a step value with no step, gives 0.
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
    // Its statement names, for the messages about a missing ";". The PROC
    // statement's second word names the procedure, not a statement.
    std::vector<std::string> names = view.statement_names();
    // The procedure's own name is removed from the statement names before they are registered, so
    // it is never taken for a statement run into the previous one.
    names.erase(std::remove(names.begin(), names.end(), step.procedure), names.end());
    host_.service<StatementNames>().add_grammar_names(names);
    // Data set option words accumulate across parses. keep_quoted_data_sets reads them later.
    for (const std::string& word : view.dataset_option_words()) dataset_words_.insert(word);
    ParseContext ctx{host_, *this, view, step, mode};
    ParsedStatement* last = nullptr;
    bool failed = false;
    for (size_t i = 0; i < step.statements.size(); ++i) {
        StatementRun run(ctx, step.statements[i], i == 0);
        bool read = run.run();
        ParsedStatement* s = run.statement();
        // When the first statement fails, it is still recorded as the procedure, if it got as far
        // as being a PROC statement. Later statements can then use what it opened.
        if (i == 0 && !read) {
            // The later statements still look up their variables in the
            // data sets it did open.
            ctx.proc_failed = true;
            if (s && run.is_proc()) {
                ctx.proc = s;
                ctx.proc_slots = run.slot_count();
            }
        }
        // Out of memory, the step ends: the statements after this one
        // would only report what the data sets not held lack.
        if (host_.service_out_of_memory()) {
            result->status = PARSE_STATUS_NO_MEMORY;
            return result->status;
        }
        if (!read) {
            failed = true;
            // A failed statement is skipped and left out of the chain, and the whole parse reports
            // errors at the end.
            continue;
        }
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
