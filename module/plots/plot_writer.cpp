#include "plots/plot_writer.h"

// The plot statements are not written yet: the plot layout stays empty.
int32_t write_plot_statement(ParsedStatement*, ProcState*, HostObject*) { return 0; }
