// Reading a data set observation by observation through a read binding.
#pragma once

#include "host/host_calls.h"
#include "run/run_state.h"

// Asks the host for the next observation of `data` (its generic read or the
// data set's own) and moves its values through `binding` into the bound
// places. False when there is no further observation.
bool read_next_observation(DataHandle data, ReadBinding* binding);
