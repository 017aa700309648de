// Builds the host's interface tables from the operation list.
#include <string>
#include <string_view>

#include "core/guarded_call.h"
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

// The operations that still run once the step has run out of memory: they
// release, close or report what the step has, set its return code, or read
// without allocating. read_next_generic answers a shortage through its
// status argument itself. Every other operation may allocate, and fails.
constexpr std::string_view kRunInShortage[] = {
    "uppercase_in_place", "compare_ignore_case", "equal_ignore_case_multibyte", "set_return_code",
    "report_status", "report_out_of_memory", "release_parse_storage", "release_parser_handle",
    "free_symbol_value", "read_next_generic", "end_read", "close_work_table", "close_registry_key",
    "close_display_access", "release_named_output", "get_string_text", "get_table_attribute",
    "count_list_items", "get_variable_count", "widen_numeric",
};

constexpr std::string_view kOperationNames[] = {
#define HOST_OP(table, index, name, result, params, args) #name,
#define HOST_OP_VARIADIC(table, index, name, result, params, args) #name,
#include "host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC
};

constexpr bool all_are_operations() {
    for (std::string_view n : kRunInShortage) {
        bool found = false;
        for (std::string_view op : kOperationNames) found |= op == n;
        if (!found) return false;
    }
    return true;
}
static_assert(all_are_operations(), "every operation that runs in a shortage is one of the host's operations");

constexpr mh::InShortage in_shortage(std::string_view name) {
    for (std::string_view n : kRunInShortage)
        if (n == name) return mh::InShortage::run;
    return mh::InShortage::fail;
}

// The tables hold these: each calls minihost's operation behind the C
// boundary guard. A variadic operation guards itself.
#define HOST_OP(table, index, name, result, params, args)                                              \
    result guarded_##name params {                                                                       \
        constexpr mh::InShortage shortage = in_shortage(#name);                                          \
        return mh::guarded_call<result>(                                                                 \
            [] { return "host operation " #name " (" + std::to_string(table) + "." #index ")"; },        \
            [&]() -> result { return mh_##name args; }, mh::HOST_NO_MEMORY, mh::HOST_CALL_FAILED,        \
            shortage);                                                                                   \
    }
#define HOST_OP_VARIADIC(table, index, name, result, params, args)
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
    {table, index, mh_##name ? reinterpret_cast<void*>(&guarded_##name) : reinterpret_cast<void*>(&missing_##name)},
#define HOST_OP_VARIADIC(table, index, name, result, params, args) \
    {table, index, mh_##name ? reinterpret_cast<void*>(&mh_##name) : reinterpret_cast<void*>(&missing_##name)},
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
