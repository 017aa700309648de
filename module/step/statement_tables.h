// The statement grammar's constant tables, generated at build time from
// statement_grammar.txt by tools/grammar_tables.py.
#pragma once

#include <cstdint>

#include "host/grammar_records.h"

constexpr int STATEMENT_GRAMMAR_TABLE_COUNT = 15;

// T1..T15 in descriptor order.
extern const void* const kStatementGrammarTables[STATEMENT_GRAMMAR_TABLE_COUNT];

// The 328-byte header copied whole into every new descriptor; its table
// pointers are null until build_statement_grammar stores them.
extern const GrammarDescriptor kStatementGrammarTemplate;

// What the generator counted, for checks of the tables.
struct StatementTableCounts {
    int32_t productions;
    int32_t nonterminals;
    int32_t actions;
    int32_t rhs_entries;          // used entries of T1
    int32_t predict_entries;      // entries of T4
    int32_t predict_used;         // non-zero entries of T4
    int32_t argument_entries;     // used entries of T8
    int32_t keyword_bytes;        // bytes of T9
    int32_t continuation_entries; // entries of T15
    int32_t continuation_lists;   // distinct continuations
    int32_t empty_productions;    // productions without grammar symbols
};
extern const StatementTableCounts kStatementTableCounts;

constexpr GrammarDescriptor make_grammar_template(uint16_t predict_count, uint16_t empty_production_count,
                                                  uint16_t continuation_count) {
    GrammarDescriptor d{};
    d.format = GRAMMAR_FORMAT;
    d.first_nonterminal = GRAMMAR_FIRST_NONTERMINAL;
    d.terminal_count = GRAMMAR_TERMINAL_COUNT;
    d.predict_count = predict_count;
    d.impossible_cost = GRAMMAR_IMPOSSIBLE_COST;
    d.empty_production_count = empty_production_count;
    d.continuation_count = continuation_count;
    d.token_class_count = GRAMMAR_TOKEN_CLASS_COUNT;
    return d;
}
