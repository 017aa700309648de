// The run's set-up: the host settings it depends on, then the parse of
// the step's statements.
#include <cstring>

#include "run/run_steps.h"
#include "run/statement_parse.h"
#include "step/run_support.h"

bool set_up_and_parse(Run& r) {
    RunLocals& l = r.locals;
    init_parse_result();
    if (!step_parse_result()) return end_run(r, RC_NO_MEMORY);
    if (!host_platform_supported()) {
        // A platform the host could not say is no wrong platform.
        if (failed_allocations() == 0) issue_message(CATALOG_TERVO, MSG_WRONG_PLATFORM, "TERVO");
        return end_run(r, RC_ERROR);
    }
    l.nldec_was_on = get_boolean_option("NLDECSEPARATOR") > 0;
    if (l.nldec_was_on) set_boolean_option("NLDECSEPARATOR", 0);

    char mode[8];
    char* mode_ptr = mode;
    int64_t mode_length = sizeof mode;
    if (get_option_value_by_id(0, 4429, 0, 0, 0, &mode_ptr, &mode_length, 0,
                               g_host_context->current_task->kernel) != 0)
        return end_run(r, RC_STOPPED);
    if (mode_length == 3 && std::memcmp(mode, "ANY", 3) == 0) l.name_literals = 1;

    GrammarDescriptor* grammar = build_statement_grammar();
    if (!grammar) return end_run(r, RC_NO_MEMORY);
    parse_statements(grammar, 0);

    ParseResult* result = step_parse_result();
    if (result->status != 0) return end_run(r, result->status);
    if (!result->proc_statement) return end_run(r, RC_OK);
    l.proc_statement = result->proc_statement;
    return true;
}
