// The plot and map-layer statement writer, and the graph's style options.
#pragma once

#include "step/run_state.h"

// Appends the template statement of one CHOROMAP, BUBBLE, SCATTER, SERIES,
// TEXT, OPENSTREETMAP or ESRIMAP statement to `stream`. Non-zero: failed,
// with its message issued.
int32_t write_plot_statement(ParsedStatement* statement, ProcState* state, HostObject* stream);

// Appends the options after "begingraph /" of every STYLEATTRS statement
// among `first` and the statements that follow it.
void write_style_attributes(const ParsedStatement* first, HostObject* stream);
