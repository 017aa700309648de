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

// All tables lie in one block, each with a null entry past its last.
void Host::build_tables() {
    size_t sizes[HOST_TABLE_COUNT] = {};
    for (const Slot& s : kSlots)
        if (static_cast<size_t>(s.index) + 1 > sizes[s.table]) sizes[s.table] = static_cast<size_t>(s.index) + 1;
    size_t total = 0;
    for (size_t n : sizes) total += n + 1;
    table_storage_.assign(total, nullptr);
    size_t at = 0;
    for (int t = 0; t < HOST_TABLE_COUNT; ++t) {
        tables_[t] = table_storage_.data() + at;
        at += sizes[t] + 1;
    }
    for (const Slot& s : kSlots) tables_[s.table][s.index] = s.entry;
}

}  // namespace mh
