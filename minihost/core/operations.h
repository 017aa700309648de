// Declarations of minihost's implementations of the host operations.
// Each operation `name` of the operation list is implemented by a function
// `mh_name` with the same parameters. The declarations are weak: an
// operation that no file of minihost implements yet is answered by a
// stand-in that logs its name and fails.
#pragma once

#include "all_records.h"

#define HOST_UNPAREN(...) __VA_ARGS__
#define HOST_OP(table, index, name, result, params, args) \
    extern "C" __attribute__((weak)) result mh_##name params;
#define HOST_OP_VARIADIC(table, index, name, result, params, args) \
    extern "C" __attribute__((weak)) result mh_##name(HOST_UNPAREN params, ...);
#include "host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC
