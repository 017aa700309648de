// The scan of the group variables' values in BY mode, called on its own:
// what it leaves in attrvar_values, where it leaves the data, that a
// variable of the plot data the data object was not given is added to it
// and read, how a variable the data object cannot describe ends it, and
// that a variable the plot data does not hold is left out.
#include <cctype>
#include <string>
#include <vector>

#include "data/data_test_support.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "legends/legend_writers.h"

namespace {

class ScanTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(get_root_object(&root_), 0);
        state_.string_manager_object = create_object(root_, "ruv", "string_manager");
        state_.attrvar_list = create_object(root_, "collection", "associativearray");
        by("by year");
    }

    // Gives the data object the column of variable `name` of `d`, and notes
    // the plot data's variable of that name in its column list, as a plot
    // role does.
    void add_column(DataHandle d, const char* name) {
        VariableInfo info{};
        EXPECT_EQ(get_variable_info(d, var(d, name), &info), 0) << name;
        MsgArg a = arg_pointer(TAG_VARIABLE_INFO, &info);
        send_object_message(state_.plot_data_object, nullptr, MSG_ADD_COLUMN, 1, &a);
        add_item(state_.plot_columns, arg_int(0, var(state_.plot_data, name)));
    }

    // The plot data, its data object with the given columns registered, and
    // the group variables in attrvar_list.
    DataHandle plot_data(const std::string& csv, const std::vector<const char*>& columns,
                         const std::vector<const char*>& groups, const std::string& sidecar = "") {
        write("p.csv", csv);
        if (!sidecar.empty()) write("p.vars.csv", sidecar);
        DataHandle d = open("p");
        EXPECT_NE(d, nullptr) << error();
        state_.plot_data = state_.lookup_data = d;
        state_.plot_data_object = create_object(root_, "ruv", "data");
        state_.plot_columns = create_object(root_, "collection", "list");
        for (const char* c : columns) add_column(d, c);
        for (const char* g : groups) {
            std::string upper(g);
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            add_item(state_.attrvar_list, arg_string(0, make_string(upper.data(), static_cast<int64_t>(upper.size()))),
                     arg_string(0, make_string(g, -1)));
        }
        return d;
    }

    // A fresh scan of new plot data, for tables of cases.
    void rescan(const std::string& csv, const std::vector<const char*>& columns,
                const std::vector<const char*>& groups) {
        clear_items(state_.attrvar_list);
        state_.attrvar_values = nullptr;
        plot_data(csv, columns, groups);
        scan_data_values(root_, &state_, nullptr, 1);
    }

    // The value texts of one variable, or {"<none>"} when it has no list.
    std::vector<std::string> values(const char* name) {
        MsgArg list = arg_object(0, nullptr);
        get_item(state_.attrvar_values, arg_string(0, make_string(name, -1)), &list);
        if (!list.value.object) return {"<none>"};
        std::vector<std::string> out;
        for (int32_t i = 1; i <= item_count(list.value.object); ++i) {
            MsgArg v = arg_text(0, nullptr, 0);
            get_list_item_at(list.value.object, i, &v);
            out.emplace_back(static_cast<const char*>(v.data), v.count);
        }
        return out;
    }

    ProcState state_{};
    HostObject* root_ = nullptr;
};

TEST_F(ScanTest, CollectsThroughEveryGroupAndLeavesTheDataRewound) {
    // zone is a number stored in 4 bytes.
    DataHandle d = plot_data("year,zone,kind\n2000,1000,b\n2000,2,a\n2001,1000,c\n2002,.,a\n", {"zone", "kind"},
                             {"zone", "kind"}, "name,type,length,label,format\nzone,num,4,,\n");
    scan_data_values(root_, &state_, nullptr, 1);
    EXPECT_EQ(values("zone"), (std::vector<std::string>{"  1000", "     2", " "}));
    EXPECT_EQ(values("kind"), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(state_.missing_value_text, nullptr);   // the default format only
    int32_t status = 0;
    const auto* first = static_cast<const unsigned char*>(read_next_generic(d, &status));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(widen_numeric(first, 8), 2000);         // the first observation again
}

TEST_F(ScanTest, WithoutGroupVariablesNothingIsCreated) {
    plot_data("year,kind\n2000,a\n", {"kind"}, {});
    scan_data_values(root_, &state_, nullptr, 1);
    EXPECT_EQ(state_.attrvar_values, nullptr);
}

TEST_F(ScanTest, AVariableOfThePlotDataTheObjectWasNotGivenIsAddedAndRead) {
    // kind stands for a CHOROMAP response that the plot data also holds: its
    // column went to the response data's object. Wherever it stands, it and
    // the variables after it get their values.
    const std::vector<std::vector<const char*>> orders = {{"kind", "zone"}, {"zone", "kind"}};
    for (const auto& order : orders) {
        rescan("year,zone,kind\n2000,1,a\n2001,2,b\n2001,1,a\n", {"zone"}, order);
        EXPECT_EQ(values("kind"), (std::vector<std::string>{"a", "b"})) << order[0];
        EXPECT_EQ(values("zone"), (std::vector<std::string>{"     1", "     2"})) << order[0];
        MsgArg args[] = {arg_string(TAG_COLUMN_NAME, make_string("kind", -1)), arg_pointer(TAG_VALUE_ADDRESS, nullptr)};
        EXPECT_EQ(send_object_message(state_.plot_data_object, nullptr, MSG_DESCRIBE_COLUMN, 2, args), 0);
        EXPECT_EQ(item_count(state_.plot_columns), 2) << order[0];   // kind once, zone not again
    }
}

TEST_F(ScanTest, AVariableThatCannotBeDescribedEndsTheScanBeforeAnyRead) {
    // The data object belongs to another data set, which has zone but not
    // kind: kind is added to it, and still cannot be described.
    plot_data("year,zone,kind,rank\n2000,1,a,3\n", {}, {"zone", "kind", "rank"});
    write("q.csv", "zone\n5\n");
    DataHandle other = open("q");
    ASSERT_NE(other, nullptr) << error();
    add_column(other, "zone");

    scan_data_values(root_, &state_, nullptr, 1);
    EXPECT_EQ(values("zone"), std::vector<std::string>{});
    EXPECT_EQ(values("kind"), std::vector<std::string>{});
    EXPECT_EQ(values("rank"), std::vector<std::string>{"<none>"});
    EXPECT_EQ(item_count(state_.attrvar_values), 2);
}

TEST_F(ScanTest, AVariableThePlotDataDoesNotHoldIsLeftOut) {
    // resp_only stands for a CHOROMAP response of the response data; before
    // or after the plot data's variables, it neither gets a list nor ends
    // the scan.
    const std::vector<std::vector<const char*>> orders = {{"resp_only", "kind"}, {"kind", "resp_only"}};
    for (const auto& order : orders) {
        rescan("year,kind\n2000,a\n2001,b\n", {"kind"}, order);
        EXPECT_EQ(values("kind"), (std::vector<std::string>{"a", "b"})) << order[0];
        EXPECT_EQ(values("resp_only"), std::vector<std::string>{"<none>"}) << order[0];
        EXPECT_EQ(item_count(state_.attrvar_values), 1) << order[0];
    }
}

TEST_F(ScanTest, UnsortedDataEndsTheScanWithWhatWasCollected) {
    plot_data("year,kind\n2001,a\n2000,b\n", {"kind"}, {"kind"});
    scan_data_values(root_, &state_, nullptr, 1);
    EXPECT_EQ(values("kind"), std::vector<std::string>{"a"});
    EXPECT_NE(log().find("is not sorted by the BY variables"), std::string::npos) << log();
}

}  // namespace
