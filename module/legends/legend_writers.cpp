#include "legends/legend_writers.h"

// Attribute maps are not written yet.
int32_t write_range_attr_maps(HostObject*, DataHandle, ProcState*, HostObject*) { return 0; }
int32_t write_discrete_attr_maps(HostObject*, DataHandle, ProcState*, HostObject*) { return 0; }
int32_t write_group_attr_maps(ProcState*, HostObject*, int32_t) { return 0; }
int32_t scan_data_values(HostObject*, ProcState*, void*, int32_t) { return 0; }
