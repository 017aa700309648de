// A host with a temporary WORK folder that tests fill with small members.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/options.h"
#include "data/data_library.h"
#include "host/host_calls.h"
#include "program/program.h"
#include "test_host.h"

// Each test gets a host whose program folder is a fresh temporary directory. write() puts member
// files there, open() opens them by member name, by() installs a BY statement for the reading
// step, and read_all() turns a data set into rows of text.
class DataTest : public HostTest {
protected:
    // The base SetUp runs first because host() is needed to set the program folder. mkdtemp
    // rewrites the X's in place, so pattern holds the created folder's real name afterwards. If
    // the folder cannot be made, the ASSERT fails SetUp.
    void SetUp() override {
        HostTest::SetUp();
        char pattern[] = "/tmp/kav-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        mh::set_program_folder(host(), dir_);
    }
    // The StepInput pointer is cleared first because by() may have aimed it at step_, which dies
    // with this fixture. Then the step is ended. The error_code overload keeps remove_all from
    // throwing if the folder is already gone.
    void TearDown() override {
        host().service<mh::StepInput>().step = nullptr;
        host().end_step();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Name mode ANY: members may have columns such as "my var".
    void allow_any_names() { host().service<mh::Options>().set("NAMEMODE", "ANY"); }
    // Creates any subfolders named in the member path, then writes the text exactly as given; the
    // stream is closed when the temporary is destroyed at the end of the statement.
    void write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // Opens WORK.MEMBER; on failure the ERROR line is in error().
    mh::DataSet* open(const std::string& member, const std::string& options = "",
                      const std::string& library = "") {
        // Cleared first so that error() only shows the message from this call.
        error_.clear();
        return mh::open_dataset(host(), library, member, options, error_);
    }
    const std::string& error() const { return error_; }

    // Runs a BY statement ("by year") for the step that data sets are read in.
    void by(const char* statement) {
        // The host's own BY handler fills step_ using program_. Only after it succeeds is step_
        // published to StepInput, so data sets opened and read afterwards see the BY variables.
        const mh::HostStatementHandler* h = mh::find_host_statement("BY");
        ASSERT_NE(h, nullptr);
        mh::StatementContext ctx{host(), program_, &step_};
        std::string err;
        ASSERT_TRUE((*h)(ctx, mh::Statement{statement, 1, 1}, err)) << err;
        host().service<mh::StepInput>().step = &step_;
    }

    // The sentinel -12345 is returned when the call fails, so a wrong value shows up next to the
    // failed expectation.
    int64_t attr(void* data, int32_t code) {
        int64_t v = -12345;
        EXPECT_EQ(get_table_attribute(data, code, &v), 0) << "attribute " << code;
        return v;
    }

    // A work table made the way the response-map writer makes one.
    void* make_work_table() {
        TableDescriptor desc{};
        desc.member_length = 8;
        std::memcpy(desc.member, "_XQSORT_", 8);
        std::memset(desc.member + 8, ' ', 24);
        desc.work_kind = 2;
        desc.work_limit = -1;
        desc.work_options = 0;
        void* table = nullptr;
        EXPECT_EQ(create_work_table(&desc, &table), 0);
        return table;
    }
    // Sorts by one variable into a new work table and opens it.
    void* sort_into(void* source, int32_t variable, bool distinct) {
        // keys points at the parameter variable, which lives only for this call; it is enough
        // because run_sort finishes before returning. With distinct set, one record per key value
        // is kept. The target is opened for reading so read_all can be used on it directly.
        void* table = make_work_table();
        SortRequest request{};
        request.source = source;
        request.target = table;
        request.key_count = 1;
        request.keys = &variable;
        request.one_record_per_key = distinct ? 1 : 0;
        request.option_130 = 1;
        EXPECT_EQ(run_sort(&request, 1), 0);
        EXPECT_EQ(open_work_table(table, WORK_TABLE_OPEN_READ), 0);
        return table;
    }

    int var(void* data, const std::string& name) {
        int32_t n = 0;
        // Returns 0 when the name is not found; variables are numbered from 1, as read_all's loop
        // shows, so 0 never names a real one.
        return find_variable(data, name.data(), static_cast<int64_t>(name.size()), &n, 0) == 0 ? n : 0;
    }

    // Every record of a data set, read through one binding of all its
    // variables: numbers as "%g" texts ("." for missing), characters as
    // stored, blank padding kept.
    std::vector<std::vector<std::string>> read_all(void* data) {
        std::vector<std::vector<std::string>> rows;
        int32_t n = get_variable_count(data);
        int64_t reclen = attr(data, TABLE_RECORD_LENGTH);
        std::vector<unsigned char> buffer(static_cast<size_t>(reclen) + 1);
        std::vector<VariableInfo> infos(static_cast<size_t>(n));
        EXPECT_EQ(prepare_read(data), 0);
        ReadBinding* b = create_read_binding(data, n);
        EXPECT_NE(b, nullptr);
        if (!b) return rows;
        size_t at = 0;
        std::vector<size_t> offsets;
        for (int32_t k = 1; k <= n; ++k) {
            EXPECT_EQ(get_variable_info(data, k, &infos[static_cast<size_t>(k - 1)]), 0);
            offsets.push_back(at);
            EXPECT_EQ(bind_variable(b, k, 0, buffer.data() + at, infos[static_cast<size_t>(k - 1)].length, 8, 0, 0), 0);
            at += static_cast<size_t>(infos[static_cast<size_t>(k - 1)].length);
        }
        EXPECT_EQ(finish_binding(b), 0);
        auto flags = static_cast<DataSetRecord*>(data)->flags;
        for (;;) {
            int32_t status = 0;
            const void* rec = (flags & DATASET_GENERIC_READ) ? read_next_generic(data, &status)
                                                             : static_cast<DataSetRecord*>(data)->read(data, &status);
            // A nonzero status is handled before the null check, so a failure that ends the
            // reading is still reported.
            if (status) handle_read_status(data, status, 1);
            if (!rec) break;
            // The binding's own transfer hook, when set, copies the current record into the
            // buffer; otherwise fetch_bound_values does.
            EXPECT_EQ(b->transfer ? b->transfer(b, 0) : fetch_bound_values(b, 0), 0);
            std::vector<std::string> row;
            for (int32_t k = 0; k < n; ++k) {
                const VariableInfo& info = infos[static_cast<size_t>(k)];
                const unsigned char* p = buffer.data() + offsets[static_cast<size_t>(k)];
                if (info.type == VARIABLE_CHARACTER) {
                    row.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(info.length));
                } else {
                    // Stored numbers may be shorter than eight bytes; widen_numeric turns them
                    // into a double before printing, so 1234.5 becomes "1234.5" and 1e6 becomes
                    // "1e+06".
                    double d = widen_numeric(p, info.length);
                    char text[40];
                    std::snprintf(text, sizeof text, "%g", d);
                    row.push_back(is_missing_value(d) ? "." : text);
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::string dir_;
    std::string error_;
    mh::Program program_;
    mh::Step step_;
};

using Rows = std::vector<std::vector<std::string>>;
