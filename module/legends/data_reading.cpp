/*
 * Fetches the next observation through either the host's generic read or the data set's own read
 * function, then moves its values into the bound places through the binding's transfer function or
 * the default fetch.
 */
#include "legends/data_reading.h"

bool read_next_observation(DataHandle data, ReadBinding* binding) {
    auto* record = static_cast<DataSetRecord*>(data);
    int32_t status = 0;
    const void* observation =
        (record->flags & DATASET_GENERIC_READ) ? read_next_generic(data, &status) : record->read(data, &status);
    // A nonzero status is reported even when an observation was still returned.
    if (status != 0) handle_read_status(data, status, READ_STATUS_REPORT);
    if (!observation) return false;
    if (binding->transfer)
        binding->transfer(binding, 0);
    else
        fetch_bound_values(binding, 0);
    return true;
}
