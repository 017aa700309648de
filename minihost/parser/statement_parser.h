// minihost's statement parser: drives the module's LL(1) tables over the
// statements of the running step and builds the ParsedStatements.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "grammar_records.h"

namespace mh {

class Host;
struct Step;

// The parse status of a step with errors (the module ends the run with it).
constexpr int16_t PARSE_STATUS_ERRORS = 1012;
// The parse status of a step for which minihost ran out of memory (a data
// set too large to hold): the module's own out-of-memory return code.
constexpr int16_t PARSE_STATUS_NO_MEMORY = 1016;

// Parser state of one host. What a parse builds lives until the step ends.
class StatementParser {
public:
    explicit StatementParser(Host& host);

    // Parses the statements of `step` (the PROC statement first) into
    // `result`; logs an ERROR line per faulty statement and answers the
    // status it also stores in the result.
    int32_t parse(const GrammarDescriptor* grammar, ParseResult* result, const Step& step, int32_t mode);

    // Drops every statement, text and list that parses built.
    void release_storage();

    // Items of a text list (or of a single text, as a list of one).
    int32_t count_items(const OptionSlot* slot) const;
    const char* item(const OptionSlot* slot, int32_t index, int64_t* length) const;

    // Step values handed to the module's ParseResult.
    void bind_step(KernelObject* kernel, StepRecord* step);
    uint64_t step_value(int n) const;
    void* handle() { return this; }

    // Storage for what a parse builds.
    struct TextList {
        std::deque<std::string> items;
    };
    char* allocate(size_t size);
    const char* copy_text(const std::string& text);
    TextList& text_list(const OptionSlot* slot);
    std::vector<double>& number_list(const OptionSlot* slot);
    std::vector<int32_t>& variable_list(const OptionSlot* slot);
    void forget_variables(const OptionSlot* slot);
    bool is_text_list(const OptionSlot* slot) const { return text_lists_.count(slot) != 0; }

    // The spellings of the options that name a data set, from the grammar
    // of the last parse (upper case); empty before the first.
    const std::set<std::string>& dataset_words() const { return dataset_words_; }

private:
    Host& host_;
    StepRecord* bound_step_ = nullptr;
    std::set<std::string> dataset_words_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::unordered_map<const OptionSlot*, std::unique_ptr<TextList>> text_lists_;
    std::unordered_map<const OptionSlot*, std::unique_ptr<std::vector<double>>> number_lists_;
    std::unordered_map<const OptionSlot*, std::unique_ptr<std::vector<int32_t>>> variable_lists_;
};

// Keeps every file that a statement of `steps` names as a data set by a
// quoted path (an option of the grammar's that names a data set, then
// ="path") from the host's file writes, for the whole run and from its
// start, also for a step that runs later. Before the first parse has given
// the grammar, every quoted value of an option stands for one.
void keep_quoted_data_sets(Host& host, const std::vector<const Step*>& steps);

}  // namespace mh
