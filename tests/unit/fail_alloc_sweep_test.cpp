// Every end-to-end case, run once normally and then once with each host
// allocation of that run failing in turn (the --fail-alloc N of the command,
// for N = 1 up to the run's allocation count). In-process, so that the
// sweep over all cases takes seconds. Each failing run must end cleanly: no
// blocks left unfreed; every template it writes is one of the normal run's,
// byte for byte and in the same order; a step that ran out of memory submits
// no graph and says nothing that the normal run does not say but that it ran
// out of memory; and output that differs comes with a step that did not end
// with 0 and an ERROR line that says why. A crash or a sanitizer report
// fails the test as it stands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"
#include "entry/module_records.h"
#include "loader/loader.h"
#include "program/program.h"
#include "program/run_program.h"

void procedure_main();

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SweepRun {
    std::string log;
    std::map<std::string, std::string> files;   // what the renderer wrote, by name
    std::vector<int32_t> codes;
    std::vector<std::string> step_logs;          // the log of each step, through its last line
    long allocations = 0;
};

constexpr int32_t OUT_OF_MEMORY = 1016;

// The templates of a run in graph order (tervo-1.tmpl, tervo-2.tmpl, ...).
std::vector<std::string> templates(const SweepRun& r) {
    std::vector<std::string> out;
    for (int k = 1;; ++k) {
        auto it = r.files.find("tervo-" + std::to_string(k) + ".tmpl");
        if (it == r.files.end()) return out;
        out.push_back(it->second);
    }
}

// Whether `part` is `whole` with some items left out.
bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t i = 0;
    for (const std::string& w : whole)
        if (i < part.size() && part[i] == w) ++i;
    return i == part.size();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool is_memory_report(const std::string& line) {
    return line.rfind("ERROR: The host is out of memory", 0) == 0 ||
           (line.rfind("ERROR: minihost's ", 0) == 0 && line.find(" ran out of memory;") != std::string::npos);
}

// The WARNING and ERROR lines of `failed` that `normal` does not have, out
// of memory reports aside.
std::vector<std::string> new_messages(const std::string& failed, const std::string& normal) {
    std::vector<std::string> known = lines_of(normal), out;
    for (const std::string& line : lines_of(failed)) {
        if (line.rfind("WARNING: ", 0) != 0 && line.rfind("ERROR: ", 0) != 0) continue;
        if (is_memory_report(line)) continue;
        auto it = std::find(known.begin(), known.end(), line);
        if (it != known.end())
            known.erase(it);
        else
            out.push_back(line);
    }
    return out;
}

// The few command options a case's args file may give.
bool apply_args(const std::string& args, const fs::path& dir, mh::HostSettings& s) {
    std::istringstream in(args);
    std::string a;
    while (in >> a) {
        std::string v;
        if (a == "--display") {
            s.display = true;
        } else if (a == "--no-picture") {
            s.picture = false;
        } else if (a == "--out" && in >> v) {
            s.out_dir = (dir / v).string();   // a folder the case means not to be written
        } else if (a == "--registry" && in >> v) {
            s.registry_file = (dir / v).string();
        } else if (a == "--lib" && in >> v && v.find('=') != std::string::npos) {
            std::string d = v.substr(v.find('=') + 1);
            s.libraries.emplace_back(v.substr(0, v.find('=')), fs::path(d).is_absolute() ? d : (dir / d).string());
        } else {
            return false;
        }
    }
    return true;
}

class FailAllocSweep : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir_ = fs::path(KAV_TEST_DIR) / "cases" / GetParam();
        char pattern[] = "/tmp/kav-sweep-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        out_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(out_, ec);
    }

    SweepRun run(const mh::Program& program, mh::HostSettings settings, long fail) {
        SweepRun r;
        std::error_code ec;
        fs::remove_all(out_ / "out", ec);
        settings.fail_alloc = fail;
        if (settings.out_dir.empty()) settings.out_dir = (out_ / "out").string();
        {
            // From the case's folder, as the runner runs it: a relative
            // TMPLOUT= names the same file in both.
            struct InFolder {
                fs::path before = fs::current_path();
                explicit InFolder(const fs::path& dir) { fs::current_path(dir); }
                ~InFolder() { fs::current_path(before); }
            } in_case_folder(dir_);
            mh::Host host(settings);
            host.log().sink = [](const std::string&) {};
            mcn_main(host.context(), nullptr);
            mh::LoadedModule module;
            module.procedure_main = &procedure_main;
            mh::run_program(host, program, module);
            r.log = host.log().contents();
            r.allocations = host.allocations();
        }
        if (fs::exists(out_ / "out"))
            for (const auto& e : fs::directory_iterator(out_ / "out"))
                r.files[e.path().filename().string()] = read_file(e.path());
        static const std::regex code(R"(\(TERVO\) ended with return code (-?\d+)\.\n?)");
        size_t from = 0;
        for (std::sregex_iterator it(r.log.begin(), r.log.end(), code), end; it != end; ++it) {
            r.codes.push_back(std::stoi((*it)[1]));
            size_t to = static_cast<size_t>(it->position(0) + it->length(0));
            r.step_logs.push_back(r.log.substr(from, to - from));
            from = to;
        }
        return r;
    }

    fs::path dir_, out_;
};

TEST_P(FailAllocSweep, EveryFailedAllocationEndsCleanly) {
    const fs::path prog = dir_ / "program.prog";
    mh::Program program;
    std::string error;
    if (!mh::read_program(prog.string(), program, error)) GTEST_SKIP() << "the program is not read: " << error;
    mh::HostSettings settings;
    settings.out_dir.clear();
    // The picture draws with memory of its own, never the host's, so
    // failing the host's allocations in turn would only draw it again each
    // time.
    settings.picture = false;
    const std::string args = read_file(dir_ / "args");
    if (args.find("--fail-alloc") != std::string::npos) GTEST_SKIP() << "the case fails an allocation of its own";
    ASSERT_TRUE(apply_args(args, dir_, settings)) << "args the sweep does not know";

    const SweepRun normal = run(program, settings, 0);
    ASSERT_GT(normal.allocations, 0);
    // The sweep runs the case as the runner does.
    if (fs::exists(dir_ / "expected.tmpl")) {
        ASSERT_EQ(normal.files.count("tervo-1.tmpl"), 1u) << normal.log;
        ASSERT_EQ(normal.files.at("tervo-1.tmpl"), read_file(dir_ / "expected.tmpl")) << normal.log;
    }
    static const std::regex error_line(R"((^|\n)(\[\d+/\d+\] )?ERROR: )");
    for (long n = 1; n <= normal.allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(normal.allocations));
        SweepRun r = run(program, settings, n);
        EXPECT_EQ(r.log.find("block(s) of the default allocator unfreed"), std::string::npos) << r.log;
        EXPECT_TRUE(is_subsequence(templates(r), templates(normal)))
            << "a template was written that the normal run does not write\n" << r.log;
        for (size_t k = 0; k < r.codes.size(); ++k) {
            if (r.codes[k] != OUT_OF_MEMORY) continue;
            SCOPED_TRACE("step " + std::to_string(k + 1));
            EXPECT_EQ(r.step_logs[k].find("NOTE: Graph "), std::string::npos)
                << "a step that ran out of memory submitted a graph\n" << r.step_logs[k];
            if (r.codes.size() == normal.codes.size()) {
                std::vector<std::string> extra = new_messages(r.step_logs[k], normal.step_logs[k]);
                EXPECT_TRUE(extra.empty()) << "a step that ran out of memory says more than that:\n"
                                           << (extra.empty() ? "" : extra.front()) << "\n" << r.step_logs[k];
            }
        }
        if (r.files == normal.files) continue;
        bool failed_step = false;
        for (int32_t c : r.codes) failed_step |= c != 0;
        EXPECT_TRUE(failed_step) << "the output differs from the normal run, but every step ended with 0\n" << r.log;
        EXPECT_TRUE(std::regex_search(r.log, error_line))
            << "the output differs from the normal run, but no ERROR line says why\n" << r.log;
    }
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(KAV_TEST_DIR) / "cases"))
        if (fs::exists(e.path() / "program.prog")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailAllocSweep, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
