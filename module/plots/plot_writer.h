// The plot and map-layer statement writer.
#pragma once

#include "step/run_state.h"

// Appends the template statement of one CHOROMAP, BUBBLE, SCATTER, SERIES,
// TEXT, OPENSTREETMAP or ESRIMAP statement to `stream`. Non-zero: failed,
// with its message issued.
int32_t write_plot_statement(ParsedStatement* statement, ProcState* state, HostObject* stream);
