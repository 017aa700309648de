/*
 * Sets up and runs the parse of the step's statements, in the order set_up_and_parse calls it.
 * init_parse_result allocates the step's ParseResult, records it on the step, fills its step
 * values and sets the SYN and SEM trace flags from the DEBUG option. build_statement_grammar
 * copies the grammar template and its tables into a fresh block. parse_statements registers two
 * release callbacks with the top task's kernel, fetches the parser handle once and runs the host
 * parser with a mode built from the trace flags. It returns quietly when the ParseResult or the
 * grammar is null, so the parse result must exist first, and the outcome is read from its status.
 */
#include "run/statement_parse.h"

#include <cstring>

#include "host/allocation.h"
#include "host/host_calls.h"
#include "step/statement_tables.h"

namespace {

// The top task: the one HostContext names, else the current task's parent,
// else (at the top already) the current task.
TaskRecord* top_task() {
    TaskRecord* top = g_host_context->top_task_cell;
    if (top) return top;
    TaskRecord* current = g_host_context->current_task;
    // TASK_PARENT_TOP in the parent field means the current task is itself the top.
    if (current->parent == TASK_PARENT_TOP) return current;
    return current->parent;
}

// Searches only the first length bytes, so the text need not end in a null byte. For example,
// "XSYNY" with length 5 checks positions 0 to 2 and matches at 1. A text shorter than the word
// never matches.
bool contains(const char* text, int64_t length, const char* word) {
    int64_t n = static_cast<int64_t>(std::strlen(word));
    for (int64_t i = 0; i + n <= length; ++i)
        if (std::memcmp(text + i, word, static_cast<size_t>(n)) == 0) return true;
    return false;
}

// DEBUG values up to this many bytes are copied into a stack buffer, and longer ones into a pool
// block.
constexpr int64_t DEBUG_BUFFER_SIZE = 200;

}  // namespace

void init_parse_result() {
    HostAllocator* pool = g_host_context->task_pool;
    StepRecord* step = current_step_record();
    // The allocation flags zero-fill the block, so status and both trace flags start at 0 when
    // DEBUG is absent.
    auto* result = static_cast<ParseResult*>(allocate_block(pool, sizeof(ParseResult), PARSE_RESULT_ALLOC_FLAGS));
    // A failed allocation also leaves null in the step record.
    if (step) step->parse_result = result;
    if (!result) return;

    KernelObject* kernel = g_host_context->current_task->kernel;
    bind_step_instance(kernel, step);
    fill_step_value_3(kernel, &result->step_value_3);
    result->step_value_2 = get_step_value_2(0);
    result->step_value_1 = get_step_value_1(0);
    result->step_value_4 = get_step_value_4(0);
    set_trace_state(0, -2);

    const char* value = nullptr;
    int64_t length = 0;
    // A failing lookup, a null value or an empty value leaves both trace flags at 0.
    if (get_option_text("DEBUG", &value, &length) != 0 || !value || length <= 0) return;
    const uint8_t* classes = g_host_context->char_class_table;
    bool blank = true;
    // The loop stops at the first character that the class table does not mark blank. An all-blank
    // value also leaves the flags at 0.
    for (int64_t i = 0; i < length && blank; ++i)
        blank = (classes[static_cast<uint8_t>(value[i])] & CHAR_CLASS_BLANK) != 0;
    if (blank) return;

    char buffer[DEBUG_BUFFER_SIZE];
    char* copy = buffer;
    // If the pool block cannot be allocated, the function returns without setting either flag.
    if (length > DEBUG_BUFFER_SIZE) {
        copy = static_cast<char*>(allocate_block(pool, static_cast<uint64_t>(length), PARSE_RESULT_ALLOC_FLAGS));
        if (!copy) return;
    }
    std::memcpy(copy, value, static_cast<size_t>(length));
    // Upper-casing makes the match ignore case, so "syn" counts as "SYN". Multibyte encodings use
    // uppercase_in_place, and others map each byte through the table.
    if (g_host_context->encoding && g_host_context->encoding->multibyte) {
        uppercase_in_place(copy, length);
    } else {
        const uint8_t* upper = g_host_context->upper_case_table;
        for (int64_t i = 0; i < length; ++i) copy[i] = static_cast<char>(upper[static_cast<uint8_t>(copy[i])]);
    }
    // These are substring tests, so a value such as "SYNSEM" turns both flags on.
    result->syn_trace = contains(copy, length, "SYN") ? 1 : 0;
    result->sem_trace = contains(copy, length, "SEM") ? 1 : 0;
    // Only a pool copy is freed; the stack buffer needs nothing.
    if (copy != buffer) pool->free(pool, copy, 0, FREE_SIZE_NOT_GIVEN);
}

GrammarDescriptor* build_statement_grammar() {
    HostAllocator* pool = g_host_context->task_pool;
    auto* grammar = static_cast<GrammarDescriptor*>(allocate_block(pool, sizeof(GrammarDescriptor), GRAMMAR_ALLOC_FLAGS));
    if (!grammar) {
        set_return_code(END_GRAMMAR_NO_MEMORY, 0);
        return nullptr;
    }
    // The template is copied whole, then each table entry is copied as a pointer. The tables
    // themselves are shared, not duplicated.
    std::memcpy(grammar, &kStatementGrammarTemplate, sizeof(GrammarDescriptor));
    for (int i = 0; i < STATEMENT_GRAMMAR_TABLE_COUNT; ++i) grammar->tables[i] = kStatementGrammarTables[i];
    return grammar;
}

void parse_statements(GrammarDescriptor* grammar, int32_t) {
    ParseResult* result = step_parse_result();
    if (!result || !grammar) return;
    KernelObject* kernel = top_task()->kernel;
    bool registered = true;
    // Each callback is registered only while its handle is still zero, and the second only after
    // the first succeeded.
    if (!grammar->callback_handle_1)
        registered = register_callback(HOST_STUB_ADDRESS(release_parse_storage), &grammar->callback_handle_1,
                                       kernel, g_module_handle) == 0;
    if (registered && !grammar->callback_handle_2)
        registered = register_callback(HOST_STUB_ADDRESS(release_parser_handle), &grammar->callback_handle_2,
                                       kernel, g_module_handle) == 0;
    // Setting status ends the run with 1012 instead of a success when there is no PROC statement.
    if (!registered) {
        issue_message(CATALOG_PARSER, MSG_PARSER_CALLBACK_FAILED);
        set_return_code(PARSER_CALLBACK_FAILED_RC, 0);
        // The run reads the parse status; without it the missing PROC
        // statement would end the run as a success.
        result->status = static_cast<int16_t>(PARSER_CALLBACK_FAILED_RC);
        return;
    }
    // The parser handle is fetched once and kept in the descriptor.
    if (!grammar->parser_handle) grammar->parser_handle = get_parser_handle();
    int32_t mode = (result->sem_trace ? PARSE_MODE_SEM : 0) | (result->syn_trace ? PARSE_MODE_SYN : 0);
    run_statement_parser(grammar, result, mode, 0, 0, 0);
}
