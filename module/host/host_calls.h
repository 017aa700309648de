// The module's calls into the host. Operation K of table N is reached
// through a stub that marks table N as used and calls entry K of the
// table with its arguments unchanged.
#pragma once

#include "all_records.h"

// The two words kept from connect until unload (set by mcn_main).
extern HostContext* g_host_context;
extern void* g_module_handle;

inline void* host_entry(int table, int index) {
    g_host_context->used_flags[table] = 1;
    return g_host_context->tables[table][index];
}

#define HOST_UNPAREN(...) __VA_ARGS__

#define HOST_OP(table, index, name, result, params, args)                          \
    inline result name params {                                                      \
        using Fn = result(*) params;                                                 \
        return reinterpret_cast<Fn>(host_entry(table, index)) args;                  \
    }
#define HOST_OP_VARIADIC(table, index, name, result, params, args)                 \
    template <typename... Rest>                                                      \
    inline result name(HOST_UNPAREN params, Rest... rest) {                          \
        using Fn = result (*)(HOST_UNPAREN params, ...);                             \
        return reinterpret_cast<Fn>(host_entry(table, index))(HOST_UNPAREN args, rest...); \
    }
#include "host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC

// Address of the module's own stub of an operation, for the host calls that
// take a function of the module (callbacks that lead back into the host).
#define HOST_STUB_ADDRESS(name) reinterpret_cast<void*>(&name)
