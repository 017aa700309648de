// The "ruv"."data" object's describe_column: a registered column's current
// value, kept where minihost's reads, BY groups and rewinds leave it, with
// the column's type, length and format.
#include <cstring>
#include <string>

#include "data/data_test_support.h"
#include "host/host_objects.h"
#include "host/message_ids.h"

namespace {

class DataObjectTest : public DataTest {
protected:
    // Runs the base fixture's setup first, then creates the "ruv"/"data" object under the root
    // object; every test sends its messages to that object, and a failed ASSERT here leaves
    // object_ null.
    void SetUp() override {
        DataTest::SetUp();
        HostObject* root = nullptr;
        ASSERT_EQ(get_root_object(&root), 0);
        object_ = create_object(root, "ruv", "data");
        ASSERT_NE(object_, nullptr);
    }

    // Finds the variable's number by name, fetches its VariableInfo and sends that as the only
    // argument of MSG_ADD_COLUMN, which registers the column with the object.
    void add_column(void* data, const char* name) {
        int32_t number = 0;
        ASSERT_EQ(find_variable(data, name, -1, &number, 0), 0) << name;
        VariableInfo info{};
        ASSERT_EQ(get_variable_info(data, number, &info), 0);
        MsgArg a = arg_pointer(TAG_VARIABLE_INFO, &info);
        ASSERT_EQ(send_object_message(object_, nullptr, MSG_ADD_COLUMN, 1, &a), 0);
    }

    struct Column {
        int32_t status;
        const void* address;
        int32_t type, length, width, decimals;
        std::string format;
    };
    // Every output starts as a value the object would not give (null, -7), so a test can tell an
    // output the object wrote from one it left alone; the results are read back from args after
    // the call, e.g. an unregistered column comes back with length 0 rather than -7, showing the
    // outputs were cleared.
    Column describe(const char* name) {
        MsgArg args[] = {arg_text(TAG_COLUMN_NAME, name, std::strlen(name)), arg_pointer(TAG_VALUE_ADDRESS, nullptr),
                         arg_int(TAG_COLUMN_TYPE, -7),  arg_int(TAG_LENGTH, -7),
                         arg_string(TAG_FORMAT_NAME, nullptr), arg_int(TAG_FORMAT_WIDTH, -7),
                         arg_int(TAG_FORMAT_DECIMALS, -7)};
        Column c{};
        c.status = send_object_message(object_, nullptr, MSG_DESCRIBE_COLUMN, 7, args);
        c.address = args[1].value.ptr;
        c.type = args[2].value.i32;
        c.length = args[3].value.i32;
        HostString f = args[4].value.string;
        c.format = f ? std::string(f->text, f->length) : "";
        c.width = args[5].value.i32;
        c.decimals = args[6].value.i32;
        return c;
    }
    // Copies the 8 bytes at a value address into a double with memcpy, which needs neither
    // alignment nor a typed pointer.
    static double number_at(const void* address) {
        double v;
        std::memcpy(&v, address, sizeof v);
        return v;
    }
    static const void* read(void* data) {
        int32_t status = 0;
        return read_next_generic(data, &status);
    }

    HostObject* object_ = nullptr;
};

// Formats split into name, width and decimals: comma8. gives COMMA, 8, 0; 5.2 gives F, 5, 2;
// $upcase. has no width and gives 0.
TEST_F(DataObjectTest, DescribesRegisteredColumnsWithTheirFormats) {
    write("p.csv", "name,pop,share,rank\nab,1000,0.5,1\n");
    write("p.vars.csv", "name,type,length,label,format\npop,num,8,,comma8.\nshare,num,8,,5.2\nname,char,4,,$upcase.\n");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    add_column(d, "pop");
    add_column(d, "NAME");
    add_column(d, "share");

    Column pop = describe("POP");   // names are matched without regard to case
    ASSERT_EQ(pop.status, 0);
    EXPECT_NE(pop.address, nullptr);
    EXPECT_EQ(pop.type, COLUMN_TYPE_NUMERIC);
    EXPECT_EQ(pop.length, 8);
    EXPECT_EQ(pop.format, "COMMA");
    EXPECT_EQ(pop.width, 8);
    EXPECT_EQ(pop.decimals, 0);
    Column share = describe("share");
    EXPECT_EQ(share.format, "F");
    EXPECT_EQ(share.width, 5);
    EXPECT_EQ(share.decimals, 2);
    Column name = describe("name");
    EXPECT_EQ(name.type, COLUMN_TYPE_CHARACTER);
    EXPECT_EQ(name.length, 4);
    EXPECT_EQ(name.format, "$UPCASE");
    EXPECT_EQ(name.width, 0);

    // Not registered, or not a variable at all: not described, outputs cleared.
    for (const char* n : {"rank", "nothing"}) {
        // "rank" is a variable of the data set but was never registered; "nothing" is no variable
        // at all, and both fail the same way.
        Column c = describe(n);
        EXPECT_LT(c.status, 0) << n;
        EXPECT_EQ(c.address, nullptr) << n;
        EXPECT_EQ(c.length, 0) << n;
    }
}

TEST_F(DataObjectTest, WithoutAFormatTheFormatOutputsSayNone) {
    write("p.csv", "x\n1\n");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    add_column(d, "x");
    Column x = describe("x");
    ASSERT_EQ(x.status, 0);
    EXPECT_EQ(x.format, "");
    EXPECT_EQ(x.width, 0);
    // With no format the decimals output is -1, while a format such as comma8. that has no
    // decimals gives 0.
    EXPECT_EQ(x.decimals, -1);
}

// The groups are 2000 (v 1, 2) and 2001 (v 3), so the value at one fixed address tells which row
// minihost has current after each move.
TEST_F(DataObjectTest, TheValueAddressFollowsReadsByGroupsAndRewinds) {
    write("p.csv", "year,v\n2000,1\n2000,2\n2001,3\n");
    by("by year");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    add_column(d, "v");
    const void* v = describe("v").address;
    ASSERT_NE(v, nullptr);

    ASSERT_EQ(rewind_table(d, REWIND_TO_START), 0);
    ASSERT_EQ(next_by_group(d), 1);
    ASSERT_NE(read(d), nullptr);
    EXPECT_EQ(number_at(v), 1);
    ASSERT_EQ(next_by_group(d), 1);   // the rest of the first group is passed over
    ASSERT_NE(read(d), nullptr);
    EXPECT_EQ(number_at(v), 3);
    ASSERT_EQ(rewind_table(d, REWIND_TO_START), 0);
    ASSERT_EQ(next_by_group(d), 1);
    ASSERT_NE(read(d), nullptr);
    ASSERT_NE(read(d), nullptr);
    EXPECT_EQ(number_at(v), 2);
    EXPECT_EQ(read(d), nullptr);      // the end of the group
    EXPECT_EQ(describe("v").address, v);
}

// The object takes its data set from the first column added; a is the first, so later lookups are
// made against a only, and closing a makes even its own column fail.
TEST_F(DataObjectTest, TheObjectBelongsToTheDataSetOfItsFirstColumn) {
    write("a.csv", "v\n1\n");
    write("b.csv", "v,w\n2,3\n");
    auto* a = open("a");
    auto* b = open("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    add_column(a, "v");
    add_column(b, "w");   // a column of another data set does not move the object
    ASSERT_NE(read(a), nullptr);
    ASSERT_NE(read(b), nullptr);
    Column v = describe("v");
    ASSERT_EQ(v.status, 0);
    EXPECT_EQ(number_at(v.address), 1);
    EXPECT_LT(describe("w").status, 0);   // not a variable of a
    mh::close_dataset(host(), a);
    EXPECT_LT(describe("v").status, 0);   // its data set is no longer open
}

}  // namespace
