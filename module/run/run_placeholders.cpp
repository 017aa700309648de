#include "run/run_steps.h"

// Automatic legends and titles are not written yet.
void write_automatic_legends(ProcState*, HostObject*, HostObject*) {}
void write_titles_and_footnotes(ProcState*, HostObject*, HostObject*, HostObject*) {}
