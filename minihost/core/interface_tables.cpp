// Builds the host's interface tables from the operation list.
#include "core/host.h"
#include "core/not_offered.h"
#include "core/operations.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

#define HOST_OP(table, index, name, result, params, args)                 \
    result missing_##name params {                                          \
        return mh::not_offered<result>(#name, table, index);               \
    }
#define HOST_OP_VARIADIC(table, index, name, result, params, args)        \
    result missing_##name(HOST_UNPAREN params, ...) {                       \
        return mh::not_offered<result>(#name, table, index);               \
    }
#include "host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC

struct Slot {
    int table;
    int index;
    void* entry;
};

const Slot kSlots[] = {
#define HOST_OP(table, index, name, result, params, args) \
    {table, index, mh_##name ? reinterpret_cast<void*>(&mh_##name) : reinterpret_cast<void*>(&missing_##name)},
#define HOST_OP_VARIADIC HOST_OP
#include "host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC
};

}  // namespace

namespace mh {

void Host::build_tables() {
    std::vector<int> sizes(HOST_TABLE_COUNT, 0);
    for (const Slot& s : kSlots)
        if (s.index + 1 > sizes[s.table]) sizes[s.table] = s.index + 1;
    table_storage_.assign(HOST_TABLE_COUNT, {});
    for (int t = 0; t < HOST_TABLE_COUNT; ++t) {
        table_storage_[t].assign(sizes[t] + 1, nullptr);
        tables_[t] = table_storage_[t].data();
    }
    for (const Slot& s : kSlots) table_storage_[s.table][s.index] = s.entry;
}

}  // namespace mh
