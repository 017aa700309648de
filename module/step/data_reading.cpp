/*
 * Reads a data set observation by observation through a read binding. bind_observation sizes one
 * buffer for all the variables, gives each variable a place in it and binds those places.
 * next_observation then fills the places for each observation, find_bound_variable finds a
 * variable's place by name, and release_observation frees the buffer and the variable table.
 */
#include "step/data_reading.h"

#include <cstring>

#include "step/run_support.h"
#include "text/text_primitives.h"

// The DATASET_GENERIC_READ flag of the record chooses between the host's generic read and the data
// set's own read function.
const void* read_raw_observation(DataHandle data, int32_t* status) {
    auto* record = static_cast<DataSetRecord*>(data);
    return (record->flags & DATASET_GENERIC_READ) ? read_next_generic(data, status) : record->read(data, status);
}

bool read_next_observation(DataHandle data, ReadBinding* binding) {
    int32_t status = 0;
    const void* observation = read_raw_observation(data, &status);
    // The status is handled before the null test, so a failed read is reported even though it
    // returns no observation.
    if (status != 0) handle_read_status(data, status, READ_STATUS_REPORT);
    if (!observation) return false;
    // The binding's own transfer function is used when it has one; otherwise fetch_bound_values
    // copies the values.
    if (binding->transfer)
        binding->transfer(binding, 0);
    else
        fetch_bound_values(binding, 0);
    return true;
}

int32_t bind_observation(DataHandle data, HostAllocator* allocator, BoundObservation* out) {
    *out = BoundObservation{};
    out->data = data;
    out->allocator = allocator;
    int32_t count = get_variable_count(data);
    // With no variables the record keeps only `data` and `allocator`, so release_observation can
    // still be called on it.
    if (count <= 0) return 1;
    uint64_t table_size = static_cast<uint64_t>(count) * sizeof(BoundVariable);
    out->variables = static_cast<BoundVariable*>(host_alloc_flags(allocator, table_size, ALLOC_BASE | ALLOC_ZERO));
    if (!out->variables) return -1;
    out->count = count;
    // The places follow the stored lengths; a record length that claims
    // less than they need must not let a value run past the buffer.
    int64_t needed = 0;
    for (int32_t v = 0; v < count; ++v) {
        // A variable whose info cannot be read gets an empty info with length 0, so it takes no
        // room in the buffer.
        if (get_variable_info(data, v + 1, &out->variables[v].info) != 0) out->variables[v].info = VariableInfo{};
        if (out->variables[v].info.length < 0) out->variables[v].info.length = 0;
        needed += out->variables[v].info.length;
    }
    int64_t record_length = table_attribute(data, TABLE_RECORD_LENGTH);
    // The larger of the record length and the sum of the lengths is used, and at least 1 byte. For
    // lengths 8, 8 and 16 with a record length of 24, the buffer is 32 bytes.
    out->buffer_size = static_cast<uint64_t>(record_length > needed ? record_length : needed > 0 ? needed : 1);
    out->buffer = static_cast<char*>(host_alloc_flags(allocator, out->buffer_size, ALLOC_BASE | ALLOC_ZERO));
    if (!out->buffer) return -1;
    prepare_read(data);
    out->binding = create_read_binding(data, count);
    if (!out->binding) return -1;
    char* place = out->buffer;
    // Places follow one another in variable order. Lengths 8, 20 and 8 give offsets 0, 8 and 28.
    for (int32_t v = 0; v < count; ++v) {
        out->variables[v].value = place;
        bind_variable(out->binding, v + 1, 0, place, out->variables[v].info.length, 8, 0, 0);
        place += out->variables[v].info.length;
    }
    finish_binding(out->binding);
    return 0;
}

bool next_observation(BoundObservation* observation) {
    // A null binding, left by a failed bind, answers false without reading.
    return observation->binding && read_next_observation(observation->data, observation->binding);
}

const BoundVariable* find_bound_variable(const BoundObservation* observation, const char* name, int32_t length) {
    for (int32_t v = 0; v < observation->count; ++v) {
        const NameField& n = observation->variables[v].info.name;
        // Names are compared only when their lengths are equal.
        if (n.length == length && texts_equal_nocase(n.text, n.length, name, length)) return &observation->variables[v];
    }
    return nullptr;
}

void release_observation(BoundObservation* observation) {
    HostAllocator* allocator = observation->allocator;
    // Each block is freed with the size it was allocated with. The table size comes from `count`,
    // which is set only after the table was allocated.
    if (observation->buffer) allocator->free(allocator, observation->buffer, observation->buffer_size, 0);
    if (observation->variables)
        allocator->free(allocator, observation->variables,
                        static_cast<uint64_t>(observation->count) * sizeof(BoundVariable), 0);
    *observation = BoundObservation{};
    // After the reset the buffer and the table are null, so a second release frees nothing. The
    // allocator is kept for the next bind.
    observation->allocator = allocator;
}
