// Parser records that cross the boundary: the grammar descriptor handed to
// the host parser and the ParseResult it fills.
#pragma once

#include "host_records.h"

// Symbols of the grammar tables (16-bit): 1..terminal_count are terminals
// (keyword-table entries), first_nonterminal + k is nonterminal k, and a
// negative symbol -(a + 1) is action a.
enum GRAMMAR_TABLE : int {
    GRAMMAR_RIGHT_HAND_SIDES = 0,     // T1 i16: per production its count, then its symbols last first
    GRAMMAR_PRODUCTION_OFFSETS = 1,   // T2 i16: offset in T1 of production p
    GRAMMAR_PRODUCTION_LEFT = 2,      // T3 i16: left-hand nonterminal of production p
    GRAMMAR_PREDICT = 3,              // T4 i16: comb-packed prediction entries
    GRAMMAR_PREDICT_BASE = 4,         // T5 i16: row base of each nonterminal in T4
    GRAMMAR_ACTION_TYPES = 5,         // T6 i16: GRAMMAR_ACTION_TYPE of action a
    GRAMMAR_ACTION_ARGUMENT_OFFSETS = 6,  // T7 i16: offset in T8, -1 for none
    GRAMMAR_ACTION_ARGUMENTS = 7,     // T8 i16: records of a count and that many values
    GRAMMAR_KEYWORD_TEXTS = 8,        // T9 u8: length byte, then the characters
    GRAMMAR_KEYWORD_OFFSETS = 9,      // T10 i16: offset in T9 of each entry
    GRAMMAR_KEYWORD_CODES = 10,       // T11 i16: code of each entry
    GRAMMAR_DELETION_COSTS = 11,      // T12 u8: per terminal
    GRAMMAR_INSERTION_COSTS = 12,     // T13 u8: per terminal, then per nonterminal
    GRAMMAR_CONTINUATION_OFFSETS = 13,  // T14 i16: offset in T15 per nonterminal
    GRAMMAR_CONTINUATIONS = 14,       // T15 i16: a count, then the terminals
};

enum GRAMMAR_ACTION_TYPE : int16_t {
    PROC_STATEMENT = 1,
    BEGIN_STATEMENT = 3,
    END_STATEMENT = 4,
    SET_FLAG = 5,
    STORE_VALUE = 6,
    APPEND_VALUE = 7,
    STORE_VARIABLES = 8,
    VARIABLE_NAME = 9,
    VARLIST_ITEM_FORM = 10,
    DATASET_NAME = 15,
    STORE_DATASET = 17,
    RANGE_CHECK = 20,
    APPEND_CODE = 24,
    HOST_DIRECTIVE = 30,
    VARIABLE_SOURCE = 32,
    STORE_CODE = 33,
    DATASET_OPTIONS = 36,
};

// The host's token classes: the first entries of every keyword table, in
// this order; their codes are terminal symbols.
enum GRAMMAR_TOKEN_CLASS : int {
    TOKEN_ENDJB = 1,        // end of statement
    TOKEN_NAMEX = 2,
    TOKEN_QS = 3,
    TOKEN_INT = 4,
    TOKEN_NBR = 5,
    TOKEN_COMPOUND = 6,
    TOKEN_FMT = 7,
    TOKEN_DATE = 8,
    TOKEN_TIME = 9,
    TOKEN_DATETIME = 10,
    TOKEN_MISSING = 11,
    TOKEN_VLITERAL = 12,
    TOKEN_CATNAME = 13,
    TOKEN_KAVDS = 14,
    TOKEN_RESERVED1 = 15,
    TOKEN_RESERVED2 = 16,
    TOKEN_RESERVED3 = 17,
    TOKEN_RESERVED4 = 18,
    TOKEN_RESERVED5 = 19,
};

// Forms of a variable-list item (VARLIST_ITEM_FORM), which the host resolves
// into variable numbers.
enum VARLIST_FORM : int {
    VARLIST_NAME = 1,             // a name or name literal
    VARLIST_NUMBERED_RANGE = 2,   // a1-a5
    VARLIST_POSITION_RANGE = 3,   // a--b, in data-set order
    VARLIST_NUMERIC_RANGE = 4,    // a-NUMERIC-b
    VARLIST_CHARACTER_RANGE = 5,  // a-CHARACTER-b
    VARLIST_PREFIX = 6,           // prefix:
    VARLIST_ALL_NUMERIC = 7,      // _NUMERIC_
    VARLIST_ALL_CHARACTER = 8,    // _CHARACTER_
    VARLIST_ALL = 9,              // _ALL_
};

// Codes of HOST_DIRECTIVE.
constexpr int16_t DIRECTIVE_STATEMENT_START = 24;
constexpr int16_t DIRECTIVE_DATASET_NAME_1 = 208;
constexpr int16_t DIRECTIVE_DATASET_NAME_2 = 108;
constexpr int16_t DIRECTIVE_DATASET_OPTIONS_BEGIN = 18;
constexpr int16_t DIRECTIVE_DATASET_OPTIONS_END = 118;

// Arguments of DATASET_OPTIONS: at the "(" that opens a data set's options,
// and where the host reads their text up to the closing ")".
constexpr int16_t DATASET_OPTIONS_OPEN = 1;
constexpr int16_t DATASET_OPTIONS_TEXT = 2;

// Set by the host parser on the PROC statement when the step has BY groups;
// no statement of the grammar sets it.
constexpr int FLAG_PROC_BY_GROUPS = 7;

// Values of the descriptor header.
constexpr uint16_t GRAMMAR_FORMAT = 1;
constexpr uint16_t GRAMMAR_FIRST_NONTERMINAL = 207;
constexpr uint16_t GRAMMAR_TERMINAL_COUNT = 206;
constexpr uint16_t GRAMMAR_IMPOSSIBLE_COST = 127;
constexpr uint16_t GRAMMAR_TOKEN_CLASS_COUNT = 19;
// Single-character punctuation entries that follow the token classes.
constexpr uint16_t GRAMMAR_PUNCTUATION_COUNT = 7;

struct GrammarDescriptor {
    uint16_t format;                   // +0x00 1
    uint16_t first_nonterminal;        // +0x02 symbol number of nonterminal 0
    uint16_t terminal_count;           // +0x04 keyword-table entries
    uint16_t predict_count;            // +0x06 entries of T4
    const void* tables[15];            // +0x08 T1..T15, indexed by GRAMMAR_TABLE
    uint16_t impossible_cost;          // +0x80 cost that marks an impossible repair
    uint16_t empty_production_count;   // +0x82 productions without grammar symbols
    uint16_t continuation_count;       // +0x84 entries of T15
    uint8_t reserved_86[2];
    void* callback_handle_1;           // +0x88 set by parse_statements
    void* callback_handle_2;           // +0x90
    uint8_t reserved_98[0x28];
    uint16_t token_class_count;        // +0xC0 token classes at the head of the keyword table
    uint8_t reserved_c2[0x36];
    void* parser_handle;               // +0xF8
    uint8_t reserved_100[0x48];
};
static_assert(sizeof(GrammarDescriptor) == 328);
static_assert(offsetof(GrammarDescriptor, format) == 0x00);
static_assert(offsetof(GrammarDescriptor, first_nonterminal) == 0x02);
static_assert(offsetof(GrammarDescriptor, terminal_count) == 0x04);
static_assert(offsetof(GrammarDescriptor, predict_count) == 0x06);
static_assert(offsetof(GrammarDescriptor, tables) == 0x08);
static_assert(offsetof(GrammarDescriptor, tables) + 14 * sizeof(void*) == 0x78);
static_assert(offsetof(GrammarDescriptor, impossible_cost) == 0x80);
static_assert(offsetof(GrammarDescriptor, empty_production_count) == 0x82);
static_assert(offsetof(GrammarDescriptor, continuation_count) == 0x84);
static_assert(offsetof(GrammarDescriptor, callback_handle_1) == 0x88);
static_assert(offsetof(GrammarDescriptor, callback_handle_2) == 0x90);
static_assert(offsetof(GrammarDescriptor, token_class_count) == 0xC0);
static_assert(offsetof(GrammarDescriptor, parser_handle) == 0xF8);

// Filled by the host parser; the module allocates it zero-filled and
// registers it at StepRecord +0xA0. Bytes not named here are the parser's.
struct ParseResult {
    ParsedStatement* proc_statement;   // +0x00 head of the step's statement chain, or null
    uint8_t reserved_08[0x10];
    int16_t status;                    // +0x18 0 success, else the parser's status
    uint8_t reserved_1a[0xD6];
    uint64_t step_value_1;             // +0xF0
    uint64_t step_value_2;             // +0xF8
    uint64_t step_value_3;             // +0x100
    uint64_t step_value_4;             // +0x108
    uint8_t reserved_110[0x28];
    uint8_t syn_trace;                 // +0x138 DEBUG holds SYN
    uint8_t sem_trace;                 // +0x139 DEBUG holds SEM
    uint8_t reserved_13a[0x56];
};
static_assert(sizeof(ParseResult) == 400);
static_assert(offsetof(ParseResult, proc_statement) == 0x00);
static_assert(offsetof(ParseResult, status) == 0x18);
static_assert(offsetof(ParseResult, step_value_1) == 0xF0);
static_assert(offsetof(ParseResult, step_value_2) == 0xF8);
static_assert(offsetof(ParseResult, step_value_3) == 0x100);
static_assert(offsetof(ParseResult, step_value_4) == 0x108);
static_assert(offsetof(ParseResult, syn_trace) == 0x138);
static_assert(offsetof(ParseResult, sem_trace) == 0x139);

// Parser trace modes of run_statement_parser.
constexpr int32_t PARSE_MODE_SEM = 1;
constexpr int32_t PARSE_MODE_SYN = 2;
