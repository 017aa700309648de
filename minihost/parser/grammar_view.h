// Read access to the module's GrammarDescriptor: the only source of the
// parser's knowledge of the statement language.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grammar_records.h"

namespace mh {

class GrammarView {
public:
    // Reads the header and the keyword table; false with a reason when the
    // descriptor is not usable.
    bool load(const GrammarDescriptor* grammar, std::string& error);

    int terminal_count() const { return terminals_; }
    int end_marker() const { return terminals_; }
    int first_nonterminal() const { return first_nt_; }
    int token_classes() const { return token_classes_; }

    // Keyword code of a word (upper case, the table's "$" dropped), or 0.
    int keyword(const std::string& upper_word) const;
    // Code of a punctuation character, or 0.
    int punctuation(char c) const;
    // Text of a terminal as the table holds it ("$" kept).
    std::string terminal_text(int code) const;

    // Production for nonterminal k and terminal t, or -1.
    int predict(int k, int t) const;
    // The keywords that may begin a statement (the start symbol's row),
    // upper case with the table's "$" dropped.
    std::vector<std::string> statement_names() const;
    // The right-hand side of production p, in push order (last symbol first).
    const int16_t* rhs(int p, int& count) const;
    int16_t action_type(int a) const { return table(GRAMMAR_ACTION_TYPES)[a]; }
    // Arguments of action a (empty when it has none).
    std::vector<int> action_arguments(int a) const;
    // The cheapest terminal string that completes nonterminal k.
    std::vector<int> continuation(int k) const;
    // Whether a parse whose stack (top last) is `stack` can take terminal t
    // next; when it can, `stack` is left as the parse holds it after t.
    bool can_take(std::vector<int>& stack, int t) const;
    // The terminals such a parse can take next, in code order.
    std::vector<int> next_terminals(const std::vector<int>& stack) const;
    // The keyword of the option whose STORE_DATASET fills `slot` of the
    // PROC statement ("$" dropped), or "" when no production stores there.
    std::string dataset_option(int slot) const;
    // Every spelling of every option that names a data set ("$" dropped).
    std::vector<std::string> dataset_option_words() const;

private:
    // (slot, first grammar symbol) of each production that stores a data set.
    std::vector<std::pair<int, int>> dataset_options() const;
    const int16_t* table(int t) const { return static_cast<const int16_t*>(grammar_->tables[t]); }
    const GrammarDescriptor* grammar_ = nullptr;
    int terminals_ = 0;
    int first_nt_ = 0;
    int token_classes_ = 0;
    int predict_count_ = 0;
    std::unordered_map<std::string, int> keywords_;
    std::vector<std::string> texts_;   // index = code
};

}  // namespace mh
