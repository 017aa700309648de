// Legend writers, attribute-map writers, the data scan and the placement of
// gradient legends.
#pragma once

#include "step/run_state.h"

int32_t write_discrete_legend(ParsedStatement* statement, ProcState* state, HostObject* stream, int32_t count,
                              int32_t index);
int32_t write_continuous_legend(ParsedStatement* statement, ProcState* state, HostObject* stream, int32_t count,
                                int32_t index);

int32_t write_range_attr_maps(HostObject* factory, DataHandle data, ProcState* state, HostObject* stream);
int32_t write_discrete_attr_maps(HostObject* factory, DataHandle data, ProcState* state, HostObject* stream);
int32_t write_group_attr_maps(ProcState* state, HostObject* stream, int32_t cycle_flag);

// Reads the distinct values of the group variables (BY mode). `ranges` is
// the caller's record of value ranges, which may be null.
int32_t scan_data_values(HostObject* factory, ProcState* state, void* ranges, int32_t flag);

// Reads the ids of an attribute-map data set into the associative array `ids`.
int32_t collect_attr_map_ids(HostObject* factory, DataHandle data, ProcState* state, HostObject* ids);

// Automatic legends when the step has no legend statement.
void write_automatic_legends(ProcState* state, HostObject* legend_stream, HostObject* continuous_legend_stream);

// Gives an accepted GRADLEGEND statement its position (slot 2), from
// POSITION= or a default, and marks the positions it occupies.
void place_gradient_legend(RunLocals& locals, ParsedStatement* statement);
