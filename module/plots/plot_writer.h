// The plot and map-layer statement writer, and the graph's style options.
#pragma once

#include "step/run_state.h"

// Appends the template statement of one CHOROMAP, BUBBLE, SCATTER, SERIES,
// TEXT, OPENSTREETMAP or ESRIMAP statement to `stream`. Non-zero: failed,
// with its message issued.
int32_t write_plot_statement(ParsedStatement* statement, ProcState* state, HostObject* stream);

// Enters in `name_use_counts` every reference name that a plot statement
// among `first` and those after it can write and that can read like a
// generated attribute-variable name: its ATTRID= or RATTRID= id, when the
// data set has it and it begins with "_", with its GROUP=, COLORRESPONSE=
// or CHOROMAP response variable. Done before the statements are written,
// so that no attribute-variable name made for an earlier statement takes
// the reference name of a later one.
void reserve_attrmap_ref_names(const ParsedStatement* first, ProcState* state, bool name_literals);

// Appends the options after "begingraph /" of every STYLEATTRS statement
// among `first` and the statements that follow it.
void write_style_attributes(const ParsedStatement* first, HostObject* stream);
