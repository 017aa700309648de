// The ids of an attribute-map data set, collected before the statements
// are written so that the plot writer can check ATTRID= and RATTRID=.
#include <cstring>

#include "host/host_objects.h"
#include "legends/data_reading.h"
#include "legends/legend_writers.h"
#include "run/run_support.h"
#include "text/text_primitives.h"

int32_t collect_attr_map_ids(HostObject*, DataHandle data, ProcState* state, HostObject* ids) {
    int32_t count = get_variable_count(data);
    int64_t record_length = table_attribute(data, 8);
    HostAllocator* allocator = state->current_data_object->allocator;
    char* buffer = static_cast<char*>(host_alloc(allocator, static_cast<uint64_t>(record_length > 0 ? record_length : 1)));
    if (!buffer) return 1;
    prepare_read(data);
    ReadBinding* binding = create_read_binding(data, count);

    int32_t id_length = 0;
    for (int32_t v = 1; v <= count && binding; ++v) {
        VariableInfo info{};
        if (get_variable_info(data, v, &info) != 0) continue;
        if (info.name.length == 2 && texts_equal_nocase(info.name.text, 2, "id", 2)) {
            bind_variable(binding, v, 0, buffer, info.length, 8, 0, 0);
            id_length = info.length;
            break;
        }
    }
    if (binding) finish_binding(binding);
    int32_t status = 1;
    if (count > 0 && id_length > 0) {
        char* field = static_cast<char*>(host_alloc(allocator, static_cast<uint64_t>(id_length)));
        status = 0;
        while (field && read_next_observation(data, binding)) {
            copy_padded(buffer, id_length, field, id_length);
            int64_t n = trimmed_length(field, id_length);
            if (n == 0) continue;
            status = add_item(ids, arg_string(0, make_string(field, n)), arg_int(0, 1));
            if (status < 0) break;
        }
        if (field) allocator->free(allocator, field, static_cast<uint64_t>(id_length), 0);
        if (!field) status = 1;
    }
    end_read(data);
    allocator->free(allocator, buffer, static_cast<uint64_t>(record_length > 0 ? record_length : 1), 0);
    return status;
}
