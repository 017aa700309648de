#include "program/run_program.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "core/host.h"
#include "core/protected_files.h"
#include "core/text.h"
#include "data/data_library.h"
#include "graph/graph_output.h"
#include "parser/statement_parser.h"
#include "program/results_page.h"
#include "titles/title_lines.h"

namespace mh {

namespace {

// Echoes the program lines up to `last` that are not echoed yet: each line
// once, in order, also when several statements share it. The results page
// shows them in its open section.
void echo_lines(Host& host, const Program& program, int& next, int last, ResultsPage& page) {
    if (next < 1) next = 1;
    const int first = next;
    ResultsPage::Echo echo(page);
    for (; next <= last && next <= static_cast<int>(program.lines.size()); ++next) {
        char num[16];
        std::snprintf(num, sizeof num, "%-6d ", next);
        host.log().echo(std::string(num) + program.lines[static_cast<size_t>(next - 1)]);
    }
    page.add_lines(first, next - 1);
}

// The line of a PROC statement that a refused statement took in (a PROC
// followed by a name), or 0.
int taken_in_step(const Statement& s) {
    const std::vector<HostToken> tokens = host_tokens(s.text);
    for (size_t i = 1; i + 1 < tokens.size(); ++i)
        if (tokens[i].kind == HostToken::Word && upper_text(tokens[i].text) == kStepStart &&
            tokens[i + 1].kind == HostToken::Word)
            return statement_line(s, tokens[i].at);
    return 0;
}

// What running a host statement came to.
struct HostStatementRun {
    // False when memory ran out: the statement was not done, and a step it
    // belongs to does not run.
    bool held = true;
    // The line of a PROC statement that the statement took in when it was
    // refused, else 0.
    int taken_in = 0;
};

// Runs a global statement, or a host statement of a step.
HostStatementRun run_host_statement(Host& host, const Program& program, Step* step, const Statement& s) {
    try {
        std::string w = first_word(s.text);
        if (w.empty()) {
            host.log().line(not_a_name_error(s));
            return {true, taken_in_step(s)};
        }
        std::string error;
        size_t failed = std::string::npos;
        const HostStatementHandler* h = find_host_statement(w);
        if (!h) {
            error = "ERROR: Statement " + w + " is not known to the host" +
                    (step ? std::string(" inside a procedure step") : std::string()) + " (line " +
                    std::to_string(s.first_line) + ").";
        } else {
            StatementContext ctx{host, program, step};
            if ((*h)(ctx, s, error)) return {};
            failed = ctx.failed_token;
        }
        host.service<StatementNames>().report_refused(s, failed, error);
        return {true, taken_in_step(s)};
    } catch (const std::bad_alloc&) {
        host.report_service_out_of_memory("statement on line " + std::to_string(s.first_line));
        return {false, 0};
    } catch (const std::exception& e) {
        host.log().line("ERROR: The statement on line " + std::to_string(s.first_line) +
                        " failed inside minihost: " + e.what());
        return {};
    }
}

// After a statement that took in the PROC statement on `proc_line`, the
// rest of that step (up to its RUN, the next step or the end) cannot run:
// skipped with one note instead of an error for each. Answers the index of
// the last item skipped.
size_t skip_step_taken_in(Host& host, const Program& program, size_t at, int proc_line, int& next_line,
                          ResultsPage& page) {
    const Statement& taker = program.items[at].global;
    size_t last = at;
    while (last + 1 < program.items.size() && !program.items[last + 1].is_step) {
        ++last;
        echo_lines(host, program, next_line, program.items[last].global.last_line, page);
        if (first_word(program.items[last].global.text) == kStepEnd) break;
    }
    if (last == at) return at;
    const int first = program.items[at + 1].global.first_line, end = program.items[last].global.last_line;
    const std::string w = first_word(taker.text);
    host.log().line("NOTE: " + (first == end ? "The statement on line " + std::to_string(first) + " is"
                                             : "The statements on lines " + std::to_string(first) + " to " +
                                                   std::to_string(end) + " are") +
                    " not run: the PROC statement on line " + std::to_string(proc_line) + " that begins " +
                    (first == end ? "its" : "their") + " step was read as a part of the " + (w.empty() ? "" : w + " ") +
                    "statement on line " + std::to_string(taker.first_line) + " (see the ERROR above).");
    return last;
}

// What the module's run of a step answers, and what minihost says of it.
int32_t run_module(Host& host, int number, const LoadedModule& module) {
    const int graphs_before = host.service<OutputSettings>().rendered;
    module.procedure_main();
    int32_t rc = host.return_code();
    if (host.service_out_of_memory()) {
        rc = kOutOfMemoryReturnCode;
        // The shortage's ERROR, if it could not be written when it struck.
        host.report_service_out_of_memory("step " + std::to_string(number));
    }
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
    keep_files_read_protected(host);
    host.end_step();
    input.step = nullptr;
    return rc;
}

namespace {

// What no file that the run writes may be: known before the first step,
// since a step's TMPLOUT= may name a file that a later statement reads.
void keep_run_files(Host& host, const Program& program, const LoadedModule& module) {
    ProtectedFiles& kept = host.service<ProtectedFiles>();
    kept.add_file(program.path, "the program itself");
    if (!module.path.empty()) kept.add_file(module.path, "the loaded module");
    if (!host.settings().registry_file.empty()) kept.add_file(host.settings().registry_file, "the registry file");
    protect_data_file_names(host);
    protect_graph_files(host);
    std::vector<const Step*> steps;
    for (const ProgramItem& item : program.items)
        if (item.is_step) steps.push_back(&item.step);
        else keep_library_files(host, item.global);
    keep_quoted_data_sets(host, steps);
}

}  // namespace

RunSummary run_program(Host& host, const Program& program, const LoadedModule& module) {
    RunSummary summary;
    set_program_folder(host, program.folder);   // the WORK library and the base of relative paths
    keep_run_files(host, program, module);
    // There from the start, so that a step's TMPLOUT= may write into it; a
    // folder that cannot be made is the renderer's ERROR when it draws.
    std::error_code ec;
    std::filesystem::create_directories(host.settings().out_dir, ec);
    ResultsPage page(host, program);
    int next_line = 1;
    for (size_t n = 0; n < program.items.size(); ++n) {
        const ProgramItem& item = program.items[n];
        if (!item.is_step) {
            page.open_section(0);
            echo_lines(host, program, next_line, item.global.last_line, page);
            if (int proc_line = run_host_statement(host, program, nullptr, item.global).taken_in)
                n = skip_step_taken_in(host, program, n, proc_line, next_line, page);
            continue;
        }
        Step step = item.step;
        page.open_section(summary.steps + 1);
        echo_lines(host, program, next_line, step.last_line, page);
        ++summary.steps;
        if (step.procedure != kModuleProcedure) {
            host.log().line("ERROR: Procedure " + step.procedure + " is not known; only " + kModuleProcedure +
                            " runs here.");
            ++summary.failed_steps;
            continue;
        }
        bool held = true;
        for (const Statement& s : step.host_statements) held &= run_host_statement(host, program, &step, s).held;
        int32_t rc = kOutOfMemoryReturnCode;
        const int graphs_before = host.service<OutputSettings>().rendered;
        if (held)
            rc = run_step(host, step, summary.steps, module);
        else
            host.end_step();   // what its statements left for the step goes
        page.add_graphs(graphs_before + 1, host.service<OutputSettings>().rendered);

        host.log().line("NOTE: Step " + std::to_string(summary.steps) + " (" + kModuleProcedure +
                        ") ended with return code " + std::to_string(rc) + ".");
        page.step_ended(rc);
        if (rc != 0) ++summary.failed_steps;
    }
    page.open_section(0);
    echo_lines(host, program, next_line, static_cast<int>(program.lines.size()), page);   // comments after the last statement
    page.finish();
    return summary;
}

}  // namespace mh
