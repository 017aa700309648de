// The ids of an attribute-map data set, collected before the statements
// are written so that the plot writer can check ATTRID= and RATTRID=.
#include "host/host_objects.h"
#include "legends/attr_map_common.h"
#include "legends/legend_writers.h"

int32_t collect_attr_map_ids(HostObject*, DataHandle data, ProcState* state, HostObject* ids) {
    BoundObservation observation{};
    int32_t status = bind_observation(data, state->current_data_object->allocator, &observation);
    const BoundVariable* id = status == 0 ? find_bound_variable(&observation, "id", 2) : nullptr;
    if (!id || id->info.type == VARIABLE_NUMERIC) {
        release_observation(&observation);
        end_read(data);
        return 1;
    }
    bool range = ids == state->range_map_ids;
    const char* option = range ? "RATTRMAP" : "DATTRMAP";
    int32_t limit = range ? RANGE_MAP_ID_LIMIT : DISCRETE_MAP_ID_LIMIT;
    for (int32_t row = 1; next_observation(&observation); ++row) {
        int32_t n = row_id_length(id);
        if (n == 0) continue;
        // The id keeps its case and its leading blanks.
        if (n > limit) {
            issue_message(CATALOG_TERVO, MSG_ATTRMAP_ID_TOO_LONG, row, n, id->value, option, limit, limit);
            continue;
        }
        status = add_item(ids, arg_string(0, make_string(id->value, n)), arg_int(0, 1));
        if (status < 0) break;
    }
    release_observation(&observation);
    end_read(data);
    return status;
}
