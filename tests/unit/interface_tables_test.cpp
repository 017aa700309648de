// The interface tables: every listed operation has an entry, and one that
// minihost does not offer fails with a log line naming it.
#include <gtest/gtest.h>

#include "core/not_offered.h"
#include "host/host_calls.h"
#include "test_host.h"

using InterfaceTablesTest = HostTest;

TEST_F(InterfaceTablesTest, EveryListedOperationHasAnEntry) {
    void** const* tables = host().context()->tables;
#define HOST_OP(table, index, name, result, params, args) \
    EXPECT_NE(tables[table][index], nullptr) << #name;
#define HOST_OP_VARIADIC HOST_OP
#include "host/host_operations.def"
#undef HOST_OP
#undef HOST_OP_VARIADIC
}

TEST_F(InterfaceTablesTest, NotOfferedFailsByTypeAndLogsTheName) {
    EXPECT_EQ(mh::not_offered<int32_t>("some_operation", 212, 7), -1);
    EXPECT_EQ(mh::not_offered<void*>("other_operation", 39, 2), nullptr);
    mh::not_offered<void>("third_operation", 0, 1);
    EXPECT_NE(log().find("ERROR: Host operation some_operation (212.7) is not offered by minihost.\n"),
              std::string::npos);
    EXPECT_NE(log().find("other_operation (39.2)"), std::string::npos);
    EXPECT_NE(log().find("third_operation (0.1)"), std::string::npos);
}
