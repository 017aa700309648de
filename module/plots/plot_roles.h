// Role options of plot statements and generated plot names.
#pragma once

#include "step/run_state.h"

// Writes `role` (with its leading blank and "=") and the column reference of a
// variable of `current_data`, and registers the variable as a column of the
// current data object. The variable is `name` when given, else `number`.
// A role of one blank (" ") only registers the column.
// Returns 0, or 1 (RC_WRITER_FAILED) after its message: variable missing,
// without description, or character where a number is needed.
int32_t write_plot_role(HostObject* stream, const char* role, int32_t role_length, HostString name,
                        int32_t number, ProcState* state);

// Writes a variable's name as the template refers to it: as stored, or as a
// name literal ('name'n, inner quotes doubled) in name-literal mode. Every
// name that comes from the program or a data set goes into the template
// through here, so that none can end its statement or add text of its own;
// only names the module makes itself are written bare.
void write_variable_reference(HostObject* stream, const char* name, int32_t length, const ProcState* state);

// Gives a 100-character blank-padded plot name that an earlier plot of the
// run already used a count suffix ("SCATTER", "SCATTER1", "SCATTER2", ...).
// Changed in place; left as it is when a collection message fails.
void make_unique_name(char name[100], ProcState* state);
