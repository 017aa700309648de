// The operation list's rule that no index of a table is given out twice,
// checked when the module is built: two operations on one entry would make
// one of them call the other.
namespace {

struct OperationEntry {
    int table;
    int index;
};

constexpr OperationEntry kOperations[] = {
#define HOST_OP(table, index, name, result, params, args) {table, index},
#define HOST_OP_VARIADIC(table, index, name, result, params, args) {table, index},
#include "host/host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC
};

constexpr bool no_index_given_twice() {
    constexpr int n = sizeof kOperations / sizeof kOperations[0];
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (kOperations[i].table == kOperations[j].table && kOperations[i].index == kOperations[j].index)
                return false;
    return true;
}
static_assert(no_index_given_twice(), "an operation index appears twice in one table of host_operations.def");

}  // namespace
