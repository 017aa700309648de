// Reading data sets: bindings, missing values, widening, rewinding, BY
// groups, WHERE filters and sorting into work tables.
#include <cmath>
#include <cstring>

#include "core/host.h"
#include "data/data_test_support.h"
#include "program/program.h"

namespace {

// Copies a double's bit pattern into an integer so its exponent bits can be tested directly.
uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Reads one record with the read operation the data set's flags choose.
const void* next_record(void* data, int32_t* status) {
    // Both read paths return null at the end or on failure; status then tells the two apart, 0 at
    // the end and negative on a failure.
    auto* head = static_cast<DataSetRecord*>(data);
    return (head->flags & DATASET_GENERIC_READ) ? read_next_generic(data, status) : head->read(data, status);
}

// ------------------------------------------------------------------ bindings

TEST_F(DataTest, BindingsDeliverNumbersAndBlankPaddedCharacters) {
    write("m.csv", "name,pop\nab,1.25\nlonger,.\n");
    auto* d = open("m");
    ASSERT_NE(d, nullptr) << error();
    // The read is prepared before the binding is made; end_read later ends the bindings made under
    // it.
    ASSERT_EQ(prepare_read(d), 0);
    // Capacity 3: the two bindings of variable 1 and the one of variable 2 fill it, so a fourth is
    // refused.
    ReadBinding* b = create_read_binding(d, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->data, static_cast<void*>(d));
    EXPECT_EQ(b->transfer, nullptr);   // members read through fetch_bound_values
    char wide[10], narrow[3];
    double pop = 0;
    ASSERT_EQ(bind_variable(b, 1, 0, wide, sizeof wide, 8, 0, 0), 0);
    // The same variable bound twice, into 10 and into 3 bytes: the wide target is padded with
    // blanks, the narrow one cut, so "longer" gives "lon".
    ASSERT_EQ(bind_variable(b, 1, 0, narrow, sizeof narrow, 8, 0, 0), 0);
    ASSERT_EQ(bind_variable(b, 2, 0, &pop, 8, 8, 0, 0), 0);
    EXPECT_EQ(b->bound, 3);
    EXPECT_LT(bind_variable(b, 2, 0, &pop, 8, 8, 0, 0), 0);   // beyond the binding's capacity
    EXPECT_LT(fetch_bound_values(b, 0), 0);                  // not finished, nothing read yet
    ASSERT_EQ(finish_binding(b), 0);

    int32_t status = 0;
    ASSERT_NE(next_record(d, &status), nullptr);
    ASSERT_EQ(fetch_bound_values(b, 0), 0);
    EXPECT_EQ(std::string(wide, 10), "ab        ");
    EXPECT_EQ(std::string(narrow, 3), "ab ");
    EXPECT_EQ(pop, 1.25);
    ASSERT_NE(next_record(d, &status), nullptr);
    ASSERT_EQ(fetch_bound_values(b, 0), 0);
    EXPECT_EQ(std::string(wide, 10), "longer    ");
    EXPECT_EQ(std::string(narrow, 3), "lon");
    EXPECT_TRUE(is_missing_value(pop));
    EXPECT_EQ(bits_of(pop) & 0x7FF0000000000000ull, 0x7FF0000000000000ull);   // all exponent bits set
    EXPECT_EQ(next_record(d, &status), nullptr);
    // Running past the last row gives null with status 0, which is how the end is told from a
    // failure.
    EXPECT_EQ(status, 0);
}

TEST_F(DataTest, BadBindingsFailWithoutHarm) {
    write("m.csv", "name,pop\nab,1\n");
    auto* d = open("m");
    ASSERT_NE(d, nullptr) << error();
    ReadBinding* b = create_read_binding(d, 4);
    ASSERT_NE(b, nullptr);
    double v;
    char c[4];
    struct {
        int32_t number;
        void* address;
        int32_t length;
    } bad[] = {{0, &v, 8}, {3, &v, 8}, {2, nullptr, 8}, {2, &v, 0}, {2, c, 9}};
    for (auto& x : bad) EXPECT_LT(bind_variable(b, x.number, 0, x.address, x.length, 8, 0, 0), 0) << x.number;
    EXPECT_EQ(create_read_binding(nullptr, 1), nullptr);
    EXPECT_EQ(create_read_binding(d, -1), nullptr);
    // Once end_read has run, every later call on b fails, because bindings end with the read.
    ASSERT_EQ(end_read(d), 0);   // bindings end with the read
    EXPECT_LT(fetch_bound_values(b, 0), 0);
    EXPECT_LT(finish_binding(b), 0);
    EXPECT_LT(bind_variable(b, 1, 0, c, 4, 8, 0, 0), 0);
}

TEST_F(DataTest, ShortNumbersWidenToDoubles) {
    write("s.csv", "a,b,c\n2.5,-1e10,.\n0.1,3,4\n");
    write("s.vars.csv", "name,length\na,3\nb,4\nc,2\n");
    auto* d = open("s");
    ASSERT_NE(d, nullptr) << error();
    // Numbers are stored cut to their declared lengths, so the record is 3 + 4 + 2 = 9 bytes.
    ASSERT_EQ(attr(d, TABLE_RECORD_LENGTH), 9);
    ReadBinding* b = create_read_binding(d, 6);
    unsigned char a3[3], b4[4], c2[2];
    double a8, b8, c8;
    ASSERT_EQ(bind_variable(b, 1, 0, a3, 3, 8, 0, 0), 0);
    ASSERT_EQ(bind_variable(b, 2, 0, b4, 4, 8, 0, 0), 0);
    ASSERT_EQ(bind_variable(b, 3, 0, c2, 2, 8, 0, 0), 0);
    ASSERT_EQ(bind_variable(b, 1, 0, &a8, 8, 8, 0, 0), 0);
    ASSERT_EQ(bind_variable(b, 2, 0, &b8, 8, 8, 0, 0), 0);
    ASSERT_EQ(bind_variable(b, 3, 0, &c8, 8, 8, 0, 0), 0);
    ASSERT_EQ(finish_binding(b), 0);
    int32_t status;
    ASSERT_NE(next_record(d, &status), nullptr);
    ASSERT_EQ(fetch_bound_values(b, 0), 0);
    EXPECT_EQ(widen_numeric(a3, 3), 2.5);   // exact in the leading bytes
    EXPECT_EQ(a8, 2.5);
    EXPECT_NEAR(widen_numeric(b4, 4), -1e10, 1e4);
    EXPECT_EQ(widen_numeric(b4, 4), b8);
    EXPECT_TRUE(is_missing_value(widen_numeric(c2, 2)));
    EXPECT_TRUE(is_missing_value(c8));
    ASSERT_NE(next_record(d, &status), nullptr);
    ASSERT_EQ(fetch_bound_values(b, 0), 0);
    EXPECT_NE(widen_numeric(a3, 3), 0.1);   // cut to 3 bytes, 0.1 loses digits
    EXPECT_NEAR(widen_numeric(a3, 3), 0.1, 1e-3);
    EXPECT_EQ(widen_numeric(c2, 2), 4);

    double full = 123.456;
    EXPECT_EQ(widen_numeric(&full, 8), 123.456);
    // Lengths 0, 1 and 9 fall outside those accepted and give a missing value, as does a null
    // pointer; 2 through 8 widen.
    for (int32_t bad : {0, 1, 9}) EXPECT_TRUE(is_missing_value(widen_numeric(&full, bad))) << bad;
    EXPECT_TRUE(is_missing_value(widen_numeric(nullptr, 8)));
}

TEST_F(DataTest, RewindStartsAgainAndEndReadToo) {
    write("m.csv", "x\n1\n2\n3\n");
    auto* d = open("m");
    ASSERT_NE(d, nullptr) << error();
    ReadBinding* b = create_read_binding(d, 1);
    double x;
    // Return values are ignored here; the reads below would show a failed binding.
    bind_variable(b, 1, 0, &x, 8, 8, 0, 0);
    finish_binding(b);
    int32_t status;
    // Reads at most two rows into a vector, stopping early at the end, so the third call after a
    // rewind gives only {3}.
    auto first_two = [&] {
        std::vector<double> got;
        for (int k = 0; k < 2 && next_record(d, &status); ++k) {
            fetch_bound_values(b, 0);
            got.push_back(x);
        }
        return got;
    };
    EXPECT_EQ(first_two(), (std::vector<double>{1, 2}));
    ASSERT_EQ(rewind_table(d, REWIND_TO_START), 0);
    EXPECT_EQ(first_two(), (std::vector<double>{1, 2}));
    EXPECT_EQ(first_two(), (std::vector<double>{3}));
    // prepare_read also starts the read over from the first row, just as the rewind did.
    ASSERT_EQ(prepare_read(d), 0);
    EXPECT_EQ(first_two(), (std::vector<double>{1, 2}));
    EXPECT_EQ(end_read(d), 0);
    // After end_read, read_all still gets all three rows.
    EXPECT_EQ(read_all(d).size(), 3u);
    EXPECT_LT(rewind_table(nullptr, REWIND_TO_START), 0);
}

TEST_F(DataTest, ReadFailuresAreReportedByHandleReadStatus) {
    int32_t status = 0;
    int not_a_data_set = 0;
    // An int is no data set, so the generic read fails with a negative status, which
    // handle_read_status then reports and returns.
    EXPECT_EQ(read_next_generic(&not_a_data_set, &status), nullptr);
    EXPECT_LT(status, 0);
    EXPECT_EQ(handle_read_status(&not_a_data_set, status, READ_STATUS_REPORT), status);
    EXPECT_NE(log().find("ERROR: Reading a data set failed"), std::string::npos) << log();
    EXPECT_EQ(handle_read_status(nullptr, 0, READ_STATUS_REPORT), 0);
    size_t before = log().size();
    // Without READ_STATUS_REPORT the status is still returned but nothing is logged.
    EXPECT_EQ(handle_read_status(nullptr, status, 0), status);   // not asked to report
    EXPECT_EQ(log().size(), before);
}

// ------------------------------------------------------------------ BY groups

class ByGroupTest : public DataTest {
protected:
    // The values of variable 1 of each group, group after group.
    std::vector<std::vector<std::string>> groups(void* d) {
        // A binding is made anew on each call, so groups() can run again after any earlier reads;
        // the rewind puts the read back at the first group.
        std::vector<std::vector<std::string>> out;
        ReadBinding* b = create_read_binding(d, 1);
        char v[8];
        EXPECT_EQ(bind_variable(b, 1, 0, v, 8, 8, 0, 0), 0);
        finish_binding(b);
        rewind_table(d, REWIND_TO_START);
        int32_t status = 0;
        while (next_by_group(d) == 1) {
            out.emplace_back();
            while (next_record(d, &status)) {
                fetch_bound_values(b, 0);
                std::string s(v, 8);
                out.back().push_back(s.substr(0, s.find_last_not_of(' ') + 1));
            }
            // Stops an endless loop if next_by_group kept returning 1 without ending.
            if (out.size() > 10) break;
        }
        return out;
    }
};

TEST_F(ByGroupTest, GroupsFollowTheByValuesInStoredOrder) {
    write("p.csv", "name,year,zone\nn1,2000,A\nn2,2000,A\nn3,2001,A\nn4,2002,B\nn5,2002,B\nn6,2003,A\n");
    by("by year");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(groups(d), (std::vector<std::vector<std::string>>{{"n1", "n2"}, {"n3"}, {"n4", "n5"}, {"n6"}}));
    // Skipping the rest of a group, and rewinding to start over.
    rewind_table(d, REWIND_TO_START);
    // Reads only n1 of the first group; the next call passes over n2 and lands on n3's group.
    ASSERT_EQ(next_by_group(d), 1);
    int32_t status;
    ASSERT_NE(next_record(d, &status), nullptr);
    ASSERT_EQ(next_by_group(d), 1);   // n2 is passed over
    // groups() rewinds, so all four groups are seen again; after it, every group has been read and
    // next_by_group gives 0.
    EXPECT_EQ(groups(d).size(), 4u);
    EXPECT_EQ(next_by_group(d), 0);
}

TEST_F(ByGroupTest, SeveralByVariablesAndFilters) {
    write("p.csv", "name,year,zone\nn1,2000,A\nn2,2000,B\nn3,2000,B\nn4,2001,B\n");
    by("by YEAR Zone");
    // Names are matched without regard to case; with n1 left out, the groups are (2000, B) holding
    // n2 and n3, and (2001, B) holding n4.
    auto* d = open("p", "where=(name ne 'n1')");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(groups(d), (std::vector<std::vector<std::string>>{{"n2", "n3"}, {"n4"}}));
}

TEST_F(ByGroupTest, WithoutByVariablesTheDataIsOneGroup) {
    write("p.csv", "name\nn1\nn2\n");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(groups(d), (std::vector<std::vector<std::string>>{{"n1", "n2"}}));
    write("e.csv", "name\n");
    auto* e = open("e");
    ASSERT_NE(e, nullptr) << error();
    // An empty member has no first group, so the first call already gives 0.
    EXPECT_EQ(next_by_group(e), 0);
}

// The BY-group read and the check of the whole data set before a render
// find the same first row out of order, among the rows a read gives.
TEST_F(ByGroupTest, DataNotSortedByTheByVariablesStopsTheStep) {
    struct {
        const char* csv;
        const char* by;
        const char* options;
        const char* says;   // null: sorted
    } cases[] = {
        {"name,year\nn1,2001\nn2,2001\nn3,2000\n", "by year", "", "row 3 has year=2000 after year=2001."},
        {"name,year,zone\nn1,2000,B\nn2,2001,A\nn3,2001,C\nn4,2001,B\n", "by year zone", "",
         "row 4 has zone=\"B\" after zone=\"C\"."},
        {"name,year\nn1,5\nn2,.\n", "by year", "", "row 2 has year=. after year=5."},   // a missing value is lowest
        {"name,year\nn1,.\nn2,-5\nn3,5\n", "by year", "", nullptr},
        {"name,zone\nn1,a\nn2,b\nn3,b\n", "by zone", "", nullptr},
        // Rows that the filter or the OBS= cap leaves out are not read.
        {"name,year\nn1,2001\nn2,1999\nn3,2002\n", "by year", "where=(name ne 'n2')", nullptr},
        {"name,year\nn1,2001\nn2,2002\nn3,1999\n", "by year", "obs=2", nullptr},
        {"name,year\nn1,2001\nn2,1999\nn3,2000\n", "by year", "where=(name ne 'n1')", nullptr},
        {"name,year\nn1,2001\nn2,1999\nn3,1998\n", "by year", "where=(name ne 'n2')",
         "row 3 has year=1998 after year=2001."},
    };
    // Each case is checked twice, once through BY-group reads and once through check_by_order on
    // the whole data set, and both must agree on the same error text.
    for (auto& c : cases) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.csv) + (whole ? " (whole data set)" : " (BY groups)"));
            // Each is a step of its own; the end of a step clears the stop.
            host().end_step();
            host().begin_step();
            EXPECT_FALSE(mh::step_stopped_by_data(host()));
            // Only the log written after this point is searched, so one case's error cannot
            // satisfy the next.
            const size_t logged = log().size();
            write("p.csv", c.csv);
            by(c.by);
            auto* d = open("p", c.options);
            ASSERT_NE(d, nullptr) << error();
            bool failed = false;
            if (whole) {
                failed = !mh::check_by_order(host(), d);
            } else {
                // Starts at 1 so the loop is entered; each group is drained row by row, and a
                // negative status from next_by_group marks the stop, while the guard caps the loop
                // at ten groups.
                int32_t status = 1;
                for (int guard = 0; guard < 10 && status == 1; ++guard) {
                    status = next_by_group(d);
                    int32_t read = 0;
                    while (status == 1 && next_record(d, &read)) {
                    }
                }
                failed = status < 0;
            }
            EXPECT_EQ(failed, c.says != nullptr);
            EXPECT_EQ(mh::step_stopped_by_data(host()), c.says != nullptr);
            if (c.says) {
                // In the last case n2 is left out, so only two rows are read, yet the error names
                // row 3: the row is numbered by where it is stored, not by how many rows were
                // read.
                std::string want = std::string("ERROR: Data set WORK.P is not sorted by the BY variables: ") + c.says;
                EXPECT_NE(log().find(want, logged), std::string::npos) << log();
            }
        }
    }
}

TEST_F(ByGroupTest, TheWholeDataSetCheckPassesWithoutAByStatement) {
    write("p.csv", "name,year\nn1,2001\nn2,2000\n");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    // Without a BY statement there is no order to keep, so even unsorted rows pass, and a null
    // data set passes too.
    EXPECT_TRUE(mh::check_by_order(host(), d));
    EXPECT_TRUE(mh::check_by_order(host(), nullptr));
    EXPECT_FALSE(mh::step_stopped_by_data(host()));
}

TEST_F(ByGroupTest, AMissingByVariableIsAnError) {
    write("p.csv", "name\nn1\n");
    by("by year");
    auto* d = open("p");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_LT(next_by_group(d), 0);
    EXPECT_NE(log().find("ERROR: The BY variable year is not in data set WORK.P."), std::string::npos) << log();
    EXPECT_TRUE(mh::step_stopped_by_data(host()));
    // Once the BY variable is found missing, the whole-data-set check fails as well.
    EXPECT_FALSE(mh::check_by_order(host(), d));
}

// ------------------------------------------------------------------ WHERE filters

TEST_F(DataTest, WhereFiltersApplyToAnOpenDataSet) {
    // Row 4 holds the text 'd' with its quotes, and its resolution is missing.
    write("map.csv", "id,resolution,density,name\n1,1,0,a\n1,4,2,b\n2,5,6,c\n2,.,3,'d'\n");
    struct Case {
        const char* text;
        int64_t count;
    } cases[] = {
        {"resolution<=4", 3},   // a missing value is below every number
        {"density<=6", 4},
        {"density>=3 and id=2", 2},
        {"density lt 1 or density gt 5", 2},
        {"not (id = 1)", 2},
        {"name = 'b' or name = \"'d'\"", 2},
        {"name ^= 'b'", 3},
        {"name > 'a  '", 2},   // trailing blanks do not count; "'d'" sorts before "a"
        {"(id=1 and (density=0 or density=2))", 2},
    };
    for (const Case& c : cases) {
        auto* d = open("map");
        ASSERT_NE(d, nullptr) << error();
        void* filter = nullptr;
        // A length of -1 is accepted here, as an explicit length is accepted later.
        ASSERT_EQ(compile_where(d, c.text, -1, &filter), 0) << c.text;
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(set_where_mode(d, 8), 0);
        ASSERT_EQ(apply_where(d, filter, 0), 0) << c.text;
        EXPECT_EQ(attr(d, TABLE_WHERE_ACTIVE), 1) << c.text;
        EXPECT_EQ(attr(d, TABLE_FILTERED_COUNT), c.count) << c.text;
        // The count the attribute gives matches the number of rows a read returns.
        EXPECT_EQ(static_cast<int64_t>(read_all(d).size()), c.count) << c.text;
    }
}

TEST_F(DataTest, WhereTextsThatDoNotCompileGiveNoFilter) {
    write("map.csv", "id,name\n1,a\n");
    auto* d = open("map");
    ASSERT_NE(d, nullptr) << error();
    size_t log_before = log().size();
    // Each text fails for its own reason: an unknown or bare variable, an incomplete comparison, a
    // number compared with text, unbalanced parentheses, two expressions in a row, a dangling
    // operator, an unclosed string, an unknown operator, or a constant on the left.
    for (const char* text : {"", "resolution<=4", "id", "id <", "id = 'x'", "name = 1", "(id = 1", "id = 1 id = 2",
                             "id = 1 and", "name = 'a", "id # 1", "not", "1 = id", "id ~= ."}) {
        // The filter pointer starts non-null, so the check below proves a failed compile writes
        // null.
        void* filter = reinterpret_cast<void*>(1);
        EXPECT_LT(compile_where(d, text, static_cast<int64_t>(std::strlen(text)), &filter), 0) << text;
        EXPECT_EQ(filter, nullptr) << text;
    }
    EXPECT_EQ(log().size(), log_before);   // the caller decides what to say
    EXPECT_EQ(attr(d, TABLE_WHERE_ACTIVE), 0);
    // A filter belongs to the data set it was compiled for.
    auto* other = open("map");
    void* filter = nullptr;
    ASSERT_EQ(compile_where(other, "id=1", 4, &filter), 0);
    // A filter compiled for other is refused by d even though both read the same member, and a
    // pointer that is no filter is refused too.
    EXPECT_LT(apply_where(d, filter, 0), 0);
    EXPECT_EQ(apply_where(other, filter, 0), 0);
    int dummy;
    EXPECT_LT(apply_where(d, &dummy, 0), 0);
}

TEST_F(DataTest, AnAppliedFilterJoinsTheWhereOption) {
    write("m.csv", "x\n1\n2\n3\n4\n");
    auto* d = open("m", "where=(x > 1)");
    ASSERT_NE(d, nullptr) << error();
    void* filter = nullptr;
    ASSERT_EQ(compile_where(d, "x < 4", -1, &filter), 0);
    ASSERT_EQ(apply_where(d, filter, 0), 0);
    // The applied filter is joined with the WHERE= option, so only rows with 1 < x < 4 remain.
    EXPECT_EQ(read_all(d), (Rows{{"2"}, {"3"}}));
    EXPECT_EQ(attr(d, TABLE_FILTERED_COUNT), 2);
}

// ------------------------------------------------------------------ sorting

class SortTest : public DataTest {
protected:
    // Sorts into a work table, reads the values back through the binding's transfer, maps a
    // missing value to -999, and deletes the table; get_variable_count failing afterwards shows
    // the table is gone.
    std::vector<double> sorted(void* source, int32_t variable, bool distinct) {
        void* table = sort_into(source, variable, distinct);
        ReadBinding* b = create_read_binding(table, 1);
        double value = 0;
        EXPECT_EQ(bind_variable(b, variable, 0, &value, 8, 8, 0, 0), 0);
        EXPECT_EQ(finish_binding(b), 0);
        EXPECT_NE(b->transfer, nullptr);   // work tables give their bindings a transfer
        std::vector<double> out;
        int32_t status = 0;
        while (next_record(table, &status)) {
            EXPECT_EQ(b->transfer(b, 0), 0);
            out.push_back(is_missing_value(value) ? -999 : value);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(close_work_table(table, WORK_TABLE_DELETE), 0);
        EXPECT_LT(get_variable_count(table), 0);   // gone
        return out;
    }
};

TEST_F(SortTest, SortsIntoAWorkTableWithAndWithoutOneRecordPerKey) {
    write("r.csv", "id,pop\na,5\nb,3\nc,.\nd,5\ne,1\nf,3\n");
    auto* d = open("r");
    ASSERT_NE(d, nullptr) << error();
    // Missing sorts lowest; with distinct, only one record of each value is kept, so the 3s and 5s
    // each appear once.
    EXPECT_EQ(sorted(d, 2, false), (std::vector<double>{-999, 1, 3, 3, 5, 5}));
    EXPECT_EQ(sorted(d, 2, true), (std::vector<double>{-999, 1, 3, 5}));
    auto* filtered = open("r", "where=(pop > 1) obs=3");
    ASSERT_NE(filtered, nullptr) << error();
    // The filter keeps 5, 3 and 5 (the missing value is not above 1), and obs=3 caps the rows at
    // those three, which sort to 3, 5, 5.
    EXPECT_EQ(sorted(filtered, 2, false), (std::vector<double>{3, 5, 5}));
    // The source's own read position is left alone.
    int32_t status;
    // Sorting leaves d's own read where it was, so its first record can still be read.
    ASSERT_NE(next_record(d, &status), nullptr);
}

// Negative and positive values, zeros of both signs, missing values and
// many ties come out as a stable sort of the values puts them, whichever of
// the two sorts of one key runs first, and also from a sorted table.
TEST_F(SortTest, NumericSortKeepsStoredOrderAmongEqualValues) {
    // "-0" and "0" compare equal, and "." and "" are both missing, so these give many ties; picks
    // 10 to 19 add the values -5.5 to 4.5.
    const char* pool[] = {"-1e300", "-2.5", "-0", "0", "1e-300", "3", "1e15", ".", "", "-2.5e-3"};
    std::string csv = "id,v\n";
    std::vector<std::pair<double, std::string>> rows;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t pick = (seed >> 16) % 20;
        std::string v = pick < 10 ? pool[pick] : std::to_string(static_cast<int>(pick) - 15) + ".5";
        std::string id = "r" + std::to_string(i);
        csv += id + "," + v + "\n";
        double d = v.empty() || v == "." ? missing_value() : std::stod(v);
        rows.push_back({d, id});
    }
    write("r.csv", csv);
    std::vector<std::string> all, first;
    std::vector<std::pair<double, std::string>> order = rows;
    // A missing value becomes -HUGE_VAL, so missing values sort first and all equal one another,
    // as in the sort under test.
    auto key = [](double d) { return is_missing_value(d) ? -HUGE_VAL : d; };
    std::stable_sort(order.begin(), order.end(), [&](auto& a, auto& b) { return key(a.first) < key(b.first); });
    for (size_t i = 0; i < order.size(); ++i) {
        all.push_back(order[i].second);
        // The expected distinct output keeps the first stored row of each key, e.g. the earliest
        // of the rows holding -0 or 0.
        if (i == 0 || key(order[i].first) != key(order[i - 1].first)) first.push_back(order[i].second);
    }
    auto ids = [&](void* source, bool distinct) {
        void* table = sort_into(source, 2, distinct);
        std::vector<std::string> out;
        // The id column is blank-padded, so everything from its first blank on is cut.
        for (auto& row : read_all(table)) out.push_back(row[0].substr(0, row[0].find(' ')));
        return std::pair<void*, std::vector<std::string>>{table, out};
    };
    // Both orders are run so that neither sort can depend on the other having run first.
    for (bool distinct_first : {true, false}) {
        auto* d = open("r");
        ASSERT_NE(d, nullptr) << error();
        EXPECT_EQ(ids(d, distinct_first).second, distinct_first ? first : all) << distinct_first;
        auto [table, again] = ids(d, !distinct_first);
        EXPECT_EQ(again, distinct_first ? all : first) << distinct_first;
        EXPECT_EQ(attr(table, TABLE_STORED_COUNT), static_cast<int64_t>(again.size()));
        // A sorted table sorted again by the same key keeps its order.
        EXPECT_EQ(ids(table, false).second, again);
    }
}

TEST_F(SortTest, SortsByCharacterAndSeveralKeysKeepingStoredOrder) {
    write("r.csv", "zone,pop,tag\nb,2,x1\na,9,x2\nb,1,x3\na,9,x4\n");
    auto* d = open("r");
    ASSERT_NE(d, nullptr) << error();
    void* table = make_work_table();
    // Keys are variable numbers: zone, then pop, both ascending; the rows a, 9, x2 and a, 9, x4
    // tie and keep their stored order.
    int32_t keys[] = {1, 2};
    SortRequest request{};
    request.source = d;
    request.target = table;
    request.key_count = 2;
    request.keys = keys;
    ASSERT_EQ(run_sort(&request, 1), 0);
    // A work table must be opened before it is read, so it is opened again after each sort.
    ASSERT_EQ(open_work_table(table, WORK_TABLE_OPEN_READ), 0);
    EXPECT_EQ(attr(table, TABLE_STORED_COUNT), 4);
    EXPECT_EQ(read_all(table), (Rows{{"a", "9", "x2"}, {"a", "9", "x4"}, {"b", "1", "x3"}, {"b", "2", "x1"}}));
    request.one_record_per_key = 1;
    ASSERT_EQ(run_sort(&request, 1), 0);
    ASSERT_EQ(open_work_table(table, WORK_TABLE_OPEN_READ), 0);
    // With one record per key, x4 is dropped because it has the same key as x2, which is stored
    // before it.
    EXPECT_EQ(read_all(table), (Rows{{"a", "9", "x2"}, {"b", "1", "x3"}, {"b", "2", "x1"}}));
}

TEST_F(SortTest, BadRequestsFail) {
    write("r.csv", "pop\n1\n");
    auto* d = open("r");
    ASSERT_NE(d, nullptr) << error();
    void* table = make_work_table();
    int32_t good = 1, bad = 2;
    struct {
        void* source;
        void* target;
        int32_t count;
        int32_t* keys;
    } cases[] = {{d, table, 1, &bad}, {d, table, 0, &good}, {d, table, 1, nullptr},
                 {d, d, 1, &good},    {nullptr, table, 1, &good}, {table, table, 1, &good}};
    for (auto& c : cases) {
        SortRequest request{};
        request.source = c.source;
        request.target = c.target;
        request.key_count = c.count;
        request.keys = c.keys;
        EXPECT_LT(run_sort(&request, 1), 0);
    }
    EXPECT_LT(run_sort(nullptr, 1), 0);
    TableDescriptor nameless{};
    void* t = nullptr;
    // A descriptor with no name is refused, and the output pointer stays null.
    EXPECT_LT(create_work_table(&nameless, &t), 0);
    EXPECT_EQ(t, nullptr);
    // A work table is read only after it is opened.
    int32_t status = 0;
    EXPECT_EQ(next_record(table, &status), nullptr);
    EXPECT_LT(status, 0);
    EXPECT_LT(open_work_table(d, WORK_TABLE_OPEN_READ), 0);   // a member is no work table
}

}  // namespace
