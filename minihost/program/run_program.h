// Runs a program's statements and steps against a loaded module.
#pragma once

#include "loader/loader.h"
#include "program/program.h"

namespace mh {

struct RunSummary {
    int steps = 0;
    int failed_steps = 0;   // steps whose return code was not 0
};

RunSummary run_program(Host& host, const Program& program, const LoadedModule& module);

// Runs one step: the procedure's run function once, then the step's end.
int32_t run_step(Host& host, const Step& step, int number, const LoadedModule& module);

}  // namespace mh
