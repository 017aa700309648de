/*
 * Bodies for the legend writers, the group attribute maps and the data scan that read no argument
 * and answer status 0 to every caller.
 */
#include "legends/legend_writers.h"

// Legends and attribute maps are not written yet.
int32_t write_discrete_legend(ParsedStatement*, ProcState*, HostObject*, int32_t, int32_t) { return 0; }
int32_t write_continuous_legend(ParsedStatement*, ProcState*, HostObject*, int32_t, int32_t) { return 0; }
int32_t write_group_attr_maps(ProcState*, HostObject*, int32_t) { return 0; }
int32_t scan_data_values(HostObject*, ProcState*, void*, int32_t) { return 0; }
