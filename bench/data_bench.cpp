// Benchmarks of minihost's data libraries on a generated member of
// 1,000,000 rows and 5 columns: loading it, and sorting its numeric column
// through a work table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/host.h"
#include "core/operations.h"
#include "data/data_library.h"

namespace {

// Every fixture writes this many data rows after the header line, and SortNumericColumn reports
// its items as iterations times this count.
constexpr int kRows = 1000000;

// Builds the CSV in a fresh temporary directory, then a host whose log is discarded and whose
// program folder is that directory, and begins a step that the destructor ends before destroying
// the host and removing the directory.
struct Fixture {
    std::string dir;
    uint64_t bytes = 0;
    std::unique_ptr<mh::Host> host;

    Fixture() {
        char pattern[] = "/tmp/kav-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::string csv = "id,name,x,y,value\n";
        // About 48 bytes a line, so appending a million lines seldom reallocates.
        csv.reserve(48u * kRows);
        // A fixed xorshift seed, so every run writes the same file.
        uint32_t seed = 2463534242u;
        char line[128];
        for (int i = 0; i < kRows; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // snprintf returns the length written, so only that many bytes of the buffer are
            // appended.
            int n = std::snprintf(line, sizeof line, "%d,\"region %u\",%.5f,%.5f,%u\n", i, seed % 1000,
                                  (seed % 36000) / 100.0 - 180, (seed % 18000) / 100.0 - 90, seed % 100000);
            csv.append(line, static_cast<size_t>(n));
        }
        std::ofstream(dir + "/big.csv", std::ios::binary) << csv;
        // The file's size in bytes, used to report load throughput.
        bytes = csv.size();
        host = std::make_unique<mh::Host>();
        host->log().sink = [](const std::string&) {};
        mh::set_program_folder(*host, dir);
        host->begin_step();
    }
    ~Fixture() {
        host->end_step();
        host.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A function-local static: built on first use, shared by both benchmarks, destroyed at exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void LoadMember(benchmark::State& state) {
    Fixture& f = fixture();
    // Each iteration opens and closes the member, so the timing covers a whole load.
    for (auto _ : state) {
        std::string error;
        mh::DataSet* d = mh::open_dataset(*f.host, "", "big", "", error);
        if (!d) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(d);
        mh::close_dataset(*f.host, d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(LoadMember)->Unit(benchmark::kMillisecond);

void SortNumericColumn(benchmark::State& state) {
    Fixture& f = fixture();
    std::string error;
    // Opened once before the loop, so the load is kept out of the sort's timing.
    mh::DataSet* d = mh::open_dataset(*f.host, "", "big", "", error);
    if (!d) {
        state.SkipWithError(error.c_str());
        return;
    }
    int32_t key = 5;
    for (auto _ : state) {
        // A fresh work table each iteration, deleted afterwards, so every sort writes into a new
        // table.
        TableDescriptor desc{};
        desc.member_length = 8;
        std::memcpy(desc.member, "_XQSORT_", 8);
        desc.work_kind = 2;
        desc.work_limit = -1;
        void* table = nullptr;
        mh_create_work_table(&desc, &table);
        SortRequest request{};
        request.source = d;
        request.target = table;
        request.key_count = 1;
        request.keys = &key;
        request.option_130 = 1;
        if (mh_run_sort(&request, 1) != 0) state.SkipWithError("the sort failed");
        mh_close_work_table(table, WORK_TABLE_DELETE);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    mh::close_dataset(*f.host, d);
}
BENCHMARK(SortNumericColumn)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs both registered benchmarks.
BENCHMARK_MAIN();
