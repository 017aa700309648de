// Runs a program's statements and steps against a loaded module.
#pragma once

#include "loader/loader.h"
#include "program/program.h"

namespace mh {

// The module minihost loads: the name of its record in the module list, and
// the procedure whose steps it runs (as a step names it, in upper case).
inline constexpr char kModuleName[] = "kavtervo";
inline constexpr char kModuleProcedure[] = "TERVO";

struct RunSummary {
    int steps = 0;
    int failed_steps = 0;   // steps whose return code was not 0
};

RunSummary run_program(Host& host, const Program& program, const LoadedModule& module);

// Runs one step: the procedure's run function once, then the step's end.
int32_t run_step(Host& host, const Step& step, int number, const LoadedModule& module);

}  // namespace mh
