// A real shortage: every allocation of the process (operator new, so every
// container and string minihost makes, and with them the blocks its pools
// count) fails for a while, from the N-th of a run on. However the module
// goes on calling, the step that meets the shortage says so in one ERROR at
// the most, says nothing else that the normal run does not, draws no graph
// but a whole one, leaves nothing unfreed and ends with 1016; the steps
// after it run as they do normally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "core/guarded_call.h"
#include "data/data_set.h"
#include "program_runner.h"

namespace {

// While `armed`, the allocations counted from `fail_from` to `fail_to`
// (exclusive) throw, as they do when the address space is full.
struct Shortage {
    bool armed = false;
    long count = 0;
    long fail_from = 0, fail_to = 0;
};
Shortage shortage;

void* allocate(std::size_t size) {
    if (shortage.armed) {
        const long n = ++shortage.count;
        if (n >= shortage.fail_from && n < shortage.fail_to) throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::vector<std::string> step_logs(const std::string& log) {
    std::vector<std::string> steps(1);
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        steps.back() += line + "\n";
        if (line.rfind("NOTE: Step ", 0) == 0 && line.find(" ended with return code ") != std::string::npos)
            steps.emplace_back();
    }
    steps.pop_back();
    return steps;
}

bool is_memory_report(const std::string& line) {
    return line.find("ERROR: The host is out of memory") != std::string::npos ||
           (line.find("ERROR: minihost's ") != std::string::npos && line.find(" ran out of memory;") != std::string::npos);
}

std::vector<std::string> lines_of(const std::string& text, bool memory_reports) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if ((line.find("ERROR: ") != std::string::npos || line.find("WARNING: ") != std::string::npos) &&
            is_memory_report(line) == memory_reports)
            out.push_back(line);
    return out;
}

// Two steps that each write a template with legends, groups and a map: the
// first is where the shortage falls, the second shows that the next step
// starts afresh.
const char* const kProgram =
    "options namemode=any;\n"
    "proc tervo plotdata=pts mapdata=regions mapresponsedata=pop;\n"
    "   openstreetmap;\n"
    "   choromap pop / mapid=id name=\"m\";\n"
    "   scatter x=lon y=lat / group=kind name=\"s\" datalabel=kind;\n"
    "   keylegend \"s\" / title=\"Kind\";\n"
    "   gradlegend \"m\";\n"
    "run;\n"
    "proc tervo plotdata=pts noautolegend;\n"
    "   openstreetmap;\n"
    "   scatter x=lon y=lat / group=kind;\n"
    "run;\n";

void write_data(ProgramRunner& runner) {
    runner.write("pts.csv", "lon,lat,kind\n1,1,car\n2,2,bus\n3,1,car\n2,3,tram\n");
    runner.write("regions.csv", "id,long,lat\nA,0,0\nA,1,0\nA,1,1\nB,2,2\nB,3,2\nB,3,3\n");
    runner.write("pop.csv", "id,pop\nA,10\nB,20\n");
}

// The shortage falls while the module runs a step: allocations are counted
// from the first step's start, and memory comes back when a step's run
// ends, as it does when a step lets go of what it held.
void procedure_in_shortage() {
    shortage.armed = true;
    try {
        procedure_main();
    } catch (...) {
        shortage.armed = false;
        throw;
    }
    shortage.armed = false;
}

struct ShortRun {
    std::string log;
    std::vector<int32_t> codes;
    std::vector<std::string> templates;   // of each step
    long counted = 0;
};

ShortRun run_short(ProgramRunner& runner, long from, long length) {
    std::filesystem::remove_all(runner.dir() + "/out");
    runner.write("program.prog", kProgram);
    mh::Program program;
    std::string error;
    EXPECT_TRUE(mh::parse_program(runner.dir() + "/program.prog", kProgram, program, error)) << error;
    ShortRun r;
    mh::HostSettings settings;
    settings.out_dir = runner.dir() + "/out";
    {
        mh::Host host(settings);
        host.log().sink = [](const std::string&) {};
        mcn_main(host.context(), nullptr);
        mh::LoadedModule module;
        module.procedure_main = &procedure_in_shortage;
        shortage = Shortage{false, 0, from, from + length};
        mh::run_program(host, program, module);
        r.log = host.log().contents();
    }
    r.counted = shortage.count;
    std::istringstream lines(r.log);
    for (std::string line; std::getline(lines, line);) {
        const std::string mark = ") ended with return code ";
        if (size_t at = line.find(mark); line.rfind("NOTE: Step ", 0) == 0 && at != std::string::npos)
            r.codes.push_back(std::stoi(line.substr(at + mark.size())));
    }
    // Each step's template, as the step's log names it ("" for none).
    for (const std::string& step : step_logs(r.log)) {
        std::string text;
        const std::string mark = "NOTE: Graph ", written = " was written to ";
        if (size_t at = step.find(mark); at != std::string::npos) {
            size_t from = step.find(written, at) + written.size(), to = step.find(".tmpl.\n", from);
            std::ifstream in(step.substr(from, to + 5 - from), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        r.templates.push_back(text);
    }
    return r;
}

TEST(MemoryShortage, OneErrorAndTheStepEndsAsOutOfMemory) {
    ProgramRunner runner;
    write_data(runner);
    const ShortRun normal = run_short(runner, 0, 0);
    ASSERT_EQ(normal.codes, (std::vector<int32_t>{0, 0})) << normal.log;
    ASSERT_EQ(normal.templates.size(), 2u) << normal.log;
    ASSERT_FALSE(normal.templates[0].empty()) << normal.log;
    ASSERT_FALSE(normal.templates[1].empty()) << normal.log;
    const std::vector<std::string> normal_steps = step_logs(normal.log);
    const long total = normal.counted;
    ASSERT_GT(total, 1000);

    int short_steps = 0, windows = 0;
    for (long length : {20L, 400L, 40000L}) {
        for (int k = 0; k < 100; ++k, ++windows) {
            const long from = 1 + total * k / 100;
            SCOPED_TRACE("allocations " + std::to_string(from) + " to " + std::to_string(from + length) + " of " +
                         std::to_string(total));
            const ShortRun o = run_short(runner, from, length);
            ASSERT_EQ(o.codes.size(), 2u) << o.log;
            ASSERT_EQ(o.templates.size(), 2u) << o.log;
            EXPECT_EQ(o.log.find("unfreed"), std::string::npos) << o.log;
            const std::vector<std::string> steps = step_logs(o.log);
            for (size_t s = 0; s < steps.size(); ++s) {
                SCOPED_TRACE("step " + std::to_string(s + 1));
                EXPECT_LE(lines_of(steps[s], true).size(), 1u) << steps[s];
                // A graph is drawn whole or not at all: the one a step draws
                // (also one that ran short only after it) is the normal one.
                if (!o.templates[s].empty()) {
                    EXPECT_EQ(o.templates[s], normal.templates[s]) << steps[s];
                }
                if (o.codes[s] == 0) {
                    EXPECT_FALSE(o.templates[s].empty()) << steps[s];
                    continue;
                }
                ++short_steps;
                EXPECT_EQ(o.codes[s], mh::kOutOfMemoryReturnCode) << steps[s];
                std::vector<std::string> extra = lines_of(steps[s], false), known = lines_of(normal_steps[s], false);
                for (const std::string& line : known) std::erase(extra, line);
                EXPECT_TRUE(extra.empty()) << (extra.empty() ? "" : extra.front()) << "\n" << steps[s];
            }
        }
    }
    // Most windows fall where a step needs memory.
    EXPECT_GT(short_steps, windows / 2);
}

// The rule itself, through the host's tables: after the step's first
// shortage, what may allocate answers its failure without running or
// logging; what releases or reports runs, and the module's own reports of
// the shortage say nothing more. The next step is served again.
TEST(MemoryShortage, AfterTheFirstShortageTheStepsRequestsFailQuietly) {
    mh::Host host;
    host.log().sink = [](const std::string&) {};
    void** const* tables = host.context()->tables;
    auto make_string = reinterpret_cast<HostString (*)(const char*, int64_t)>(tables[329][0]);
    auto report_status = reinterpret_cast<void (*)(int32_t, int32_t)>(tables[39][4]);
    auto report_out_of_memory = reinterpret_cast<void (*)(uint64_t)>(tables[39][5]);
    auto issue_message = reinterpret_cast<int32_t (*)(int32_t, int32_t, ...)>(tables[39][0]);
    auto read_next = reinterpret_cast<const void* (*)(void*, int32_t*)>(tables[212][6]);

    host.begin_step();
    ASSERT_NE(make_string("before", 6), nullptr);
    int runs = 0;
    auto where = [] { return std::string("test service"); };
    EXPECT_EQ(mh::guarded_call<int32_t>(where, [&]() -> int32_t {
                  ++runs;
                  throw std::bad_alloc();
              }),
              mh::HOST_NO_MEMORY);
    EXPECT_EQ(mh::guarded_call<int32_t>(where, [&] { return ++runs; }), mh::HOST_NO_MEMORY);
    EXPECT_EQ(mh::guarded_call<int32_t>(where, [&] { return ++runs; }, mh::HOST_NO_MEMORY, mh::HOST_CALL_FAILED,
                                        mh::InShortage::run),
              2);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(make_string("after", 5), nullptr);
    EXPECT_EQ(issue_message(854, 242), mh::HOST_NO_MEMORY);
    int32_t status = mh::DATA_OK;
    int handle = 0;
    EXPECT_EQ(read_next(&handle, &status), nullptr);
    EXPECT_EQ(status, mh::HOST_NO_MEMORY);   // not the end of the data
    report_status(0, mh::HOST_NO_MEMORY);
    report_status(0, mh::HOST_CALL_FAILED);
    report_out_of_memory(64);
    EXPECT_EQ(host.log().contents(),
              "ERROR: minihost's test service ran out of memory; the step cannot go on as asked.\n");
    EXPECT_EQ(host.log().error_lines(), 1u);

    host.end_step();
    host.begin_step();
    EXPECT_NE(make_string("next step", 9), nullptr);
    report_out_of_memory(64);
    report_status(0, mh::HOST_NO_MEMORY);
    EXPECT_EQ(host.log().error_lines(), 2u) << host.log().contents();
    EXPECT_NE(host.log().contents().find("ERROR: The host is out of memory (64 bytes were asked for).\n"),
              std::string::npos);
    host.end_step();
}

// A service whose constructor runs out of memory after it added a hook
// leaves no hook behind to call into it; a service it made on the way keeps
// its own, and the failed one is made afresh when next asked for.
int inner_step_ends = 0;
struct InnerService {
    explicit InnerService(mh::Host& host) { host.add_step_end_hook([] { ++inner_step_ends; }); }
};
bool fail_outer = true;
struct OuterService {
    int step_ends = 0;
    explicit OuterService(mh::Host& host) {
        host.add_step_end_hook([this] { ++step_ends; });
        host.service<InnerService>();
        if (fail_outer) throw std::bad_alloc();
    }
};

TEST(MemoryShortage, AServiceThatCannotBeMadeLeavesNoHooks) {
    mh::Host host;
    inner_step_ends = 0;
    fail_outer = true;
    EXPECT_THROW(host.service<OuterService>(), std::bad_alloc);
    host.end_step();   // would call into the freed OuterService
    EXPECT_EQ(inner_step_ends, 1);
    fail_outer = false;
    OuterService& outer = host.service<OuterService>();
    host.end_step();
    EXPECT_EQ(outer.step_ends, 1);
    EXPECT_EQ(inner_step_ends, 2);
}

}  // namespace
