// What data sets cost in memory, and what a step does when memory runs out
// while minihost holds or sorts one: character values held apart from the
// rows read back as if they were blank-padded in them, and a data set that
// cannot be held is an ERROR naming it, with the step ending as out of
// memory.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/large_memory.h"
#include "data/data_set.h"
#include "data/data_test_support.h"
#include "program_runner.h"

namespace {

// ------------------------------------------------------------------ values held apart

constexpr int32_t kWide = 32767;

TEST_F(DataTest, AWideDeclaredLengthCostsOnlyTheBytesOfTheValues) {
    // Long, short, empty and blank-ended values, so that a short value is
    // read after a long one into the same record.
    const std::vector<std::string> values = {"a", std::string(300, 'x') + "yz", "", "bb", "  c", std::string(kWide, 'w'),
                                             "d"};
    std::string csv = "n,g\n";
    size_t value_bytes = 0;
    const int kRows = 2000;
    for (int i = 0; i < kRows; ++i) {
        const std::string& v = values[static_cast<size_t>(i) % values.size()];
        csv += std::to_string(i) + "," + v + "\n";
        value_bytes += v.size();
    }
    write("w.csv", csv);
    write("w.vars.csv", "name,type,length\ng,char,32767\n");
    auto* d = open("w");
    ASSERT_NE(d, nullptr) << error();

    // The module sees the declared length.
    VariableInfo info{};
    ASSERT_EQ(get_variable_info(d, 2, &info), 0);
    EXPECT_EQ(info.length, kWide);
    EXPECT_EQ(attr(d, TABLE_RECORD_LENGTH), 8 + kWide);
    // Each row holds its number and where its value lies; the values hold
    // their own bytes only.
    EXPECT_EQ(d->table->held_apart_count(), 1u);
    EXPECT_EQ(d->table->held_bytes(), static_cast<size_t>(kRows) * 16 + value_bytes);

    // Read through a binding as wide as the variable and through the record.
    ASSERT_EQ(prepare_read(d), 0);
    ReadBinding* b = create_read_binding(d, 1);
    std::vector<char> field(kWide, '#');
    ASSERT_EQ(bind_variable(b, 2, 0, field.data(), kWide, 8, 0, 0), 0);
    ASSERT_EQ(finish_binding(b), 0);
    const int offset = mh::variable_offset(d, 2);
    ASSERT_EQ(offset, 8);
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        int32_t status = 0;
        const auto* record = static_cast<const char*>(read_next_generic(d, &status));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(fetch_bound_values(b, 0), 0);
        std::string want = values[static_cast<size_t>(i) % values.size()];
        want.resize(kWide, ' ');
        ASSERT_EQ(std::string(field.data(), field.size()), want);
        ASSERT_EQ(std::string(record + offset, kWide), want);
    }
    int32_t status = 0;
    EXPECT_EQ(read_next_generic(d, &status), nullptr);
}

// The same reads, filters, sorts, groups and views over a member whose
// character variables are stored in the rows and over the same member with
// them held apart give the same values.
class HeldApartTest : public DataTest {
protected:
    // What the reads of `member` give, one text each, trailing blanks cut;
    // in a step of their own.
    std::vector<std::string> observe(const std::string& member) {
        host().end_step();
        host().begin_step();
        const size_t logged = log().size();
        std::vector<std::string> seen;
        auto trimmed = [](const Rows& rows) {
            std::string out;
            for (const auto& row : rows) {
                for (const std::string& v : row) out += v.substr(0, v.find_last_not_of(' ') + 1) + "|";
                out += ";";
            }
            return out;
        };
        for (const char* where : {"", "name = 'b'", "name > 'a  '", "name ne 'a'", "name < 'b' or n > 3"}) {
            auto* d = open(member, *where ? "where=(" + std::string(where) + ")" : "");
            EXPECT_NE(d, nullptr) << error();
            if (!d) return seen;
            seen.push_back(std::string(where) + ": " + trimmed(read_all(d)));
        }
        auto* d = open(member);
        void* sorted = sort_into(d, var(d, "name"), false);
        seen.push_back("sorted: " + trimmed(read_all(sorted)));
        void* distinct = sort_into(d, var(d, "name"), true);
        seen.push_back("distinct: " + trimmed(read_all(distinct)));
        // Groups follow the name: one pass over the unsorted member stops
        // at its first row out of order, over the sorted table it does not.
        by("by name");
        for (void* data : {sorted, static_cast<void*>(d)}) {
            std::string groups = "groups:";
            rewind_table(data, REWIND_TO_START);
            int32_t more = 0;
            for (int guard = 0; guard < 20 && (more = next_by_group(data)) == 1; ++guard) {
                int32_t status = 0, rows = 0;
                while (static_cast<DataSetRecord*>(data)->read(data, &status)) ++rows;
                groups += " " + std::to_string(rows);
            }
            seen.push_back(groups + " (" + std::to_string(more) + ")");
        }
        host().service<mh::StepInput>().step = nullptr;
        const size_t at = log().find("is not sorted by the BY variables", logged);
        seen.push_back(at == std::string::npos ? "sorted" : log().substr(at, log().find('\n', at) - at));
        return seen;
    }
};

TEST_F(HeldApartTest, ValuesHeldApartReadFilterSortAndGroupAsValuesInTheRows) {
    const std::string csv = "name,n\nb,1\na,2\n  c,3\nb  ,4\n,5\na,6\n";
    write("inrow.csv", csv);
    write("apart.csv", csv);
    write("apart.vars.csv", "name,length\nname,200\n");
    write("apartview.view", "from apart where n > 1");
    write("inrowview.view", "from inrow where n > 1");
    auto* in_row = open("inrow");
    auto* apart = open("apart");
    ASSERT_TRUE(in_row && apart) << error();
    ASSERT_EQ(in_row->table->held_apart_count(), 0u);
    ASSERT_EQ(apart->table->held_apart_count(), 1u);

    const std::vector<std::string> want = observe("inrow");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(want[1], "name = 'b': b|1|;b|4|;");   // the trailing blanks of "b  " do not count
    EXPECT_EQ(want[want.size() - 3], "groups: 1 1 2 2 (0)");   // "b" and "b  " are one group
    EXPECT_EQ(want.back(), "is not sorted by the BY variables: row 2 has name=\"a\" after name=\"b\". Sort the data "
                           "by the BY variables, in ascending order, before the step.");
    EXPECT_EQ(observe("apart"), want);
    // A view's rows share the values of the member it reads.
    const std::vector<std::string> view = observe("apartview");
    ASSERT_FALSE(view.empty());
    EXPECT_EQ(view[0], ": a|2|;  c|3|;b|4|;|5|;a|6|;");
    EXPECT_EQ(view, observe("inrowview"));
}

// ------------------------------------------------------------------ memory that runs out

// Every large allocation (rows, values, a sort's keys) of a step fails in
// turn: the step ends with 1016, draws nothing, and says only that memory
// ran out, naming the data set it was holding or putting in order.
TEST(DataMemory, ADataSetThatCannotBeHeldIsAnErrorNamingIt) {
    ProgramRunner runner;
    runner.write("pop.csv", "ID,POP\nA,3\nB,40\nC,7\n");
    runner.write("regions.csv", "ID,LONG,LAT,NAME\nA,0,0,x\nA,1,1,x\nB,2,2,y\nC,3,3,z\n");
    runner.write("regions.vars.csv", "name,length\nNAME,32767\n");
    const std::string program =
        "proc tervo mapdata=regions mapresponsedata=pop noautolegend;\n"
        "   choromap pop / mapid=id numlevels=2;\nrun;\n";
    ProgramOutcome normal = runner.run(program);
    ASSERT_EQ(normal.codes, std::vector<int32_t>{0}) << normal.log;

    std::vector<std::string> named;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("large allocation " + std::to_string(n));
        std::filesystem::remove_all(runner.dir() + "/out");
        bool reached = false;
        runner.after = [&](mh::Host&) { reached = mh::fail_large_allocation == 0; };
        ProgramOutcome o = runner.run(program, {}, [n](mh::Host&) { mh::fail_large_allocation = n; });
        mh::fail_large_allocation = 0;
        if (!reached) {
            EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
            break;
        }
        ASSERT_EQ(o.codes, std::vector<int32_t>{mh::kOutOfMemoryReturnCode}) << o.log;
        EXPECT_FALSE(std::filesystem::exists(runner.dir() + "/out/tervo-1.tmpl")) << o.log;
        EXPECT_EQ(o.log.find("NOTE: Graph"), std::string::npos) << o.log;
        EXPECT_EQ(o.log.find("unfreed"), std::string::npos) << o.log;
        // One line, and only one, names what minihost was doing (the data
        // set it was holding, or a collection of the module).
        std::vector<std::string> errors;
        std::istringstream lines(o.log);
        for (std::string line; std::getline(lines, line);)
            if (line.find("ERROR: ") != std::string::npos) errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u) << o.log;
        const std::string prefix = "ERROR: minihost's ", suffix = " ran out of memory; the step cannot go on as asked.";
        ASSERT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
        ASSERT_GT(errors[0].size(), prefix.size() + suffix.size());
        ASSERT_EQ(errors[0].substr(errors[0].size() - suffix.size()), suffix) << errors[0];
        named.push_back(errors[0].substr(prefix.size(), errors[0].size() - prefix.size() - suffix.size()));
        ASSERT_LT(n, 200) << "the large allocations of the step do not end";
    }
    runner.after = {};
    // The map, the response data, and the sort of the response values.
    for (const char* want : {"data library (holding the data set WORK.REGIONS)",
                             "data library (holding the data set WORK.POP)",
                             "data library (putting in order the data set WORK.POP)"})
        EXPECT_NE(std::find(named.begin(), named.end(), want), named.end()) << want;
}

}  // namespace
