#include "run/run_steps.h"

// Automatic legends are not written yet.
void write_automatic_legends(ProcState*, HostObject*, HostObject*) {}
