// The parse set-up of every run: the ParseResult with its trace flags, the
// grammar descriptor, and the one call of the host's statement parser.
#pragma once

#include "host/catalog_messages.h"
#include "host/grammar_records.h"
#include "step/parse_result.h"

// Allocation flags of the parse records (task pool).
constexpr uint32_t PARSE_RESULT_ALLOC_FLAGS = 0x3006;   // zero-filled
constexpr uint32_t GRAMMAR_ALLOC_FLAGS = 0x2004;

constexpr int32_t END_GRAMMAR_NO_MEMORY = 1016;
constexpr int32_t PARSER_CALLBACK_FAILED_RC = 1012;

// Creates the step's ParseResult, registers it at StepRecord +0xA0 (null
// there when it cannot be allocated) and sets the SYN and SEM trace flags
// from the host option DEBUG.
void init_parse_result();

// A fresh descriptor of the statement grammar, or null (return code 1016
// set) when it cannot be allocated.
GrammarDescriptor* build_statement_grammar();

// Registers the parser callbacks, fetches the parser handle and runs the
// host parser over the step; the outcome is in the ParseResult.
void parse_statements(GrammarDescriptor* grammar, int32_t reserved);
