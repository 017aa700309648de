#include "program/run_program.h"

#include <cstdio>
#include <exception>
#include <new>

#include "core/host.h"
#include "core/protected_files.h"
#include "data/data_library.h"
#include "graph/graph_output.h"
#include "titles/title_lines.h"

namespace mh {

namespace {

// Echoes the program lines up to `last` that are not echoed yet: each line
// once, in order, also when several statements share it.
void echo_lines(Host& host, const Program& program, int& next, int last) {
    if (next < 1) next = 1;
    for (; next <= last && next <= static_cast<int>(program.lines.size()); ++next) {
        char num[16];
        std::snprintf(num, sizeof num, "%-6d ", next);
        host.log().echo(std::string(num) + program.lines[static_cast<size_t>(next - 1)]);
    }
}

// False when memory ran out: the statement was not done, and a step it
// belongs to does not run.
bool run_host_statement(Host& host, const Program& program, Step* step, const Statement& s) {
    try {
        std::string w = first_word(s.text);
        if (w.empty()) {
            host.log().line(not_a_name_error(s));
            return true;
        }
        const HostStatementHandler* h = find_host_statement(w);
        if (!h) {
            host.log().line("ERROR: Statement " + w + " is not known to the host" +
                            (step ? std::string(" inside a procedure step") : std::string()) + " (line " +
                            std::to_string(s.first_line) + ").");
            return true;
        }
        StatementContext ctx{host, program, step};
        std::string error;
        if (!(*h)(ctx, s, error)) host.log().line(error);
        return true;
    } catch (const std::bad_alloc&) {
        host.report_service_out_of_memory("statement on line " + std::to_string(s.first_line));
        return false;
    } catch (const std::exception& e) {
        host.log().line("ERROR: The statement on line " + std::to_string(s.first_line) +
                        " failed inside minihost: " + e.what());
        return true;
    }
}

// What the module's run of a step answers, and what minihost says of it.
int32_t run_module(Host& host, int number, const LoadedModule& module) {
    const int graphs_before = host.service<OutputSettings>().rendered;
    module.procedure_main();
    int32_t rc = host.return_code();
    if (host.service_out_of_memory()) rc = kOutOfMemoryReturnCode;
    // A step may end well and still draw nothing; say so, and why when the
    // data sets tell (before the step's end closes them).
    if (rc == 0 && host.service<OutputSettings>().rendered == graphs_before) {
        std::string note = "NOTE: Step " + std::to_string(number) + " (" + kModuleProcedure + ") drew no graph.";
        for (const std::string& why : data_sets_without_observations(host)) note += " " + why;
        host.log().line(note);
    }
    return rc;
}

}  // namespace

int32_t run_step(Host& host, const Step& step, int number, const LoadedModule& module) {
    auto& input = host.service<StepInput>();
    input.step = &step;
    input.number = number;
    host.service<TitleLines>();   // the title lines, with the default title, are there for every step
    host.begin_step();
    size_t live_before = host.default_pool().live_blocks();
    int32_t rc = kOutOfMemoryReturnCode;
    try {
        rc = run_module(host, number, module);
    } catch (const std::bad_alloc&) {
        host.report_service_out_of_memory("step " + std::to_string(number));
    } catch (const std::exception& e) {
        host.log().line("ERROR: Step " + std::to_string(number) + " failed inside minihost: " + e.what());
        rc = kErrorReturnCode;
    }
    size_t live_after = host.default_pool().live_blocks();
    if (live_after > live_before)
        host.log().line("WARNING: The step left " + std::to_string(live_after - live_before) +
                        " block(s) of the default allocator unfreed.");
    host.end_step();
    input.step = nullptr;
    return rc;
}

RunSummary run_program(Host& host, const Program& program, const LoadedModule& module) {
    RunSummary summary;
    set_program_folder(host, program.folder);   // the WORK library and the base of relative paths
    host.service<ProtectedFiles>().add_file(program.path, "the program itself");
    int next_line = 1;
    for (const ProgramItem& item : program.items) {
        if (!item.is_step) {
            echo_lines(host, program, next_line, item.global.last_line);
            run_host_statement(host, program, nullptr, item.global);
            continue;
        }
        Step step = item.step;
        echo_lines(host, program, next_line, step.last_line);
        ++summary.steps;
        if (step.procedure != kModuleProcedure) {
            host.log().line("ERROR: Procedure " + step.procedure + " is not known; only " + kModuleProcedure +
                            " runs here.");
            ++summary.failed_steps;
            continue;
        }
        bool held = true;
        for (const Statement& s : step.host_statements) held &= run_host_statement(host, program, &step, s);
        int32_t rc = kOutOfMemoryReturnCode;
        if (held)
            rc = run_step(host, step, summary.steps, module);
        else
            host.end_step();   // what its statements left for the step goes

        host.log().line("NOTE: Step " + std::to_string(summary.steps) + " (" + kModuleProcedure +
                        ") ended with return code " + std::to_string(rc) + ".");
        if (rc != 0) ++summary.failed_steps;
    }
    echo_lines(host, program, next_line, static_cast<int>(program.lines.size()));   // comments after the last statement
    return summary;
}

}  // namespace mh
