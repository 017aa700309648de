// Legend writers, attribute-map writers and the data scan.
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
