// Reading a data set observation by observation through a read binding.
#pragma once

#include "host/host_calls.h"
#include "step/run_state.h"

// The next observation of `data` from its generic read or from the data
// set's own, whichever it is read with; null at the end or on an error, with
// the read's status in `status`.
const void* read_raw_observation(DataHandle data, int32_t* status);

// Asks the host for the next observation of `data` (its generic read or the
// data set's own) and moves its values through `binding` into the bound
// places. False when there is no further observation.
bool read_next_observation(DataHandle data, ReadBinding* binding);

// One variable of a data set and its place in the observation buffer.
struct BoundVariable {
    VariableInfo info;
    char* value;
};

// Every variable of a data set bound, in variable order, into one
// observation buffer, each place right after the one before.
struct BoundObservation {
    DataHandle data;
    HostAllocator* allocator;     // of the buffer and the variable table
    ReadBinding* binding;
    char* buffer;
    uint64_t buffer_size;
    BoundVariable* variables;     // `count` entries, variable 1 first
    int32_t count;
};

// Prepares the read of `data` and binds all its variables into a buffer
// from `allocator`. 0 when the observations can be read with
// next_observation; 1 when the data set has no variables; negative when
// memory or the binding could not be had. Release the result in every case.
int32_t bind_observation(DataHandle data, HostAllocator* allocator, BoundObservation* out);

// Reads the next observation into the buffer; false at the end.
bool next_observation(BoundObservation* observation);

// The variable named `name` (without regard to case), or null.
const BoundVariable* find_bound_variable(const BoundObservation* observation, const char* name, int32_t length);

// Frees the buffer and the variable table. The read itself is not ended.
void release_observation(BoundObservation* observation);
