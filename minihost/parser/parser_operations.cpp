// The statement-parser operations (table 40) that the module calls.
#include <string>

#include "core/guarded_call.h"
#include "core/host.h"
#include "core/operations.h"
#include "core/statements.h"
#include "parser/statement_parser.h"

using mh::Host;
using mh::StatementParser;

namespace {
StatementParser& parser() { return Host::current().service<StatementParser>(); }
}  // namespace

extern "C" int32_t mh_count_list_items(const OptionSlot* slot) { return parser().count_items(slot); }

extern "C" const char* mh_get_list_item(const OptionSlot* slot, int32_t index, int64_t* length) {
    return parser().item(slot, index, length);
}

extern "C" int32_t mh_bind_step_instance(KernelObject* kernel, StepRecord* step) {
    parser().bind_step(kernel, step);
    return 0;
}

extern "C" void mh_fill_step_value_3(KernelObject*, uint64_t* value) {
    if (value) *value = parser().step_value(3);
}

extern "C" uint64_t mh_get_step_value_1(int32_t) { return parser().step_value(1); }
extern "C" uint64_t mh_get_step_value_2(int32_t) { return parser().step_value(2); }
extern "C" uint64_t mh_get_step_value_4(int32_t) { return parser().step_value(4); }

extern "C" void* mh_get_parser_handle() { return parser().handle(); }

extern "C" int32_t mh_run_statement_parser(GrammarDescriptor* grammar, ParseResult* result, int32_t mode, int32_t,
                                           int32_t, int32_t) {
    Host& host = Host::current();
    const mh::Step* step = host.service<mh::StepInput>().step;
    if (!step) {
        // Nothing to parse outside a step.
        if (result) {
            result->proc_statement = nullptr;
            result->status = 0;
        }
        return 0;
    }
    // The module reads the status from the result: a parse cut short by
    // what was thrown must not look like one that went well.
    int32_t status = mh::guarded_call<int32_t>([] { return std::string("statement parser"); },
                                               [&] { return parser().parse(grammar, result, *step, mode); });
    if (status == mh::HOST_NO_MEMORY || status == mh::HOST_CALL_FAILED) {
        if (!result) return status;
        result->proc_statement = nullptr;
        result->status = status == mh::HOST_NO_MEMORY ? mh::PARSE_STATUS_NO_MEMORY : mh::PARSE_STATUS_ERRORS;
        return result->status;
    }
    return status;
}

extern "C" void mh_release_parse_storage(KernelObject*, void*) { parser().release_storage(); }

// Handles are the parser itself; there is nothing to let go.
extern "C" void mh_release_parser_handle(KernelObject*, void*) {}
