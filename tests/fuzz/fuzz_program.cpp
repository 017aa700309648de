// Fuzz target: the program reader, the host statements and the statement
// parser with the module's grammar, over a small WORK library.
#include <fstream>

#include "fuzz_host.h"
#include "program/program.h"
#include "run/statement_parse.h"

namespace {

// Every input shares the process's scratch folder, which also serves as the WORK library below.
void write(const std::string& name, const std::string& text) {
    std::ofstream(fuzz::scratch() / name, std::ios::binary) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initializer writes the three CSV members once per process, before the first input
    // is parsed.
    static const bool made = [] {
        write("plot.csv", "lon,lat,size,label,grp,val\n1,2,3,a,g,5\n4,5,6,b,h,7\n");
        write("map.csv", "id,long,lat\nA,10,20\nA,11,21\n");
        write("resp.csv", "id,pop\nA,100\n");
        return true;
    }();
    (void)made;
    mh::Program program;
    std::string error;
    // Inputs that do not parse as a program are dropped without a host being made.
    if (!mh::parse_program((fuzz::scratch() / "program.prog").string(), fuzz::text_of(data, size), program, error))
        return 0;
    mh::HostSettings settings;
    settings.libraries = {{"WORK", fuzz::scratch().string()}};
    auto host = fuzz::make_host(settings);
    for (mh::ProgramItem& item : program.items) {
        // Items that are not steps carry only a global statement, handled on its own below.
        mh::Step* step = item.is_step ? &item.step : nullptr;
        mh::StatementContext ctx{*host, program, step};
        auto host_statement = [&](const mh::Statement& s) {
            // A statement whose first word names no host statement handler is skipped.
            if (const mh::HostStatementHandler* h = mh::find_host_statement(mh::first_word(s.text))) (*h)(ctx, s, error);
        };
        if (!step) {
            host_statement(item.global);
            continue;
        }
        for (const mh::Statement& s : step->host_statements) host_statement(s);
        host->begin_step();
        auto& input = host->service<mh::StepInput>();
        // The step is the host's step input between begin_step and end_step, so the statement
        // parse runs with it as the current step.
        input.step = step;
        input.number = 1;
        init_parse_result();
        if (GrammarDescriptor* grammar = build_statement_grammar()) parse_statements(grammar, 0);
        host->end_step();
        // Cleared so the service holds no pointer to a step of this input's program once the step
        // has ended.
        input.step = nullptr;
    }
    return 0;
}
