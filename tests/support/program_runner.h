// Runs a program in-process: the module's run function linked into the test,
// a fresh host per run, the data files in a folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/host.h"
#include "entry/module_records.h"
#include "loader/loader.h"
#include "program/program.h"
#include "program/run_program.h"

void procedure_main();

struct ProgramOutcome {
    std::string log;
    std::vector<std::string> ids;     // "854/201", in log order
    std::vector<int32_t> codes;       // return code of each step
    std::string out_dir;

    std::string template_text(int k = 1) const {
        std::ifstream in(out_dir + "/tervo-" + std::to_string(k) + ".tmpl", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool has_id(const std::string& id) const {
        for (auto& i : ids)
            if (i == id) return true;
        return false;
    }
};

class ProgramRunner {
public:
    // With `folder`, the program and its files are in a folder of that name
    // inside the run's own.
    explicit ProgramRunner(const std::string& folder = "") {
        char pattern[] = "/tmp/kav-run-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root_ = dir_ = pattern;
        if (!folder.empty()) {
            dir_ += "/" + folder;
            std::filesystem::create_directory(dir_);
        }
    }
    ~ProgramRunner() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    const std::string& dir() const { return dir_; }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }

    // Runs the program text; `setup` may adjust the host before the run.
    ProgramOutcome run(const std::string& program, mh::HostSettings settings = {},
                       const std::function<void(mh::Host&)>& setup = {}) {
        ProgramOutcome outcome;
        outcome.out_dir = dir_ + "/out";
        settings.message_ids = true;
        settings.out_dir = outcome.out_dir;
        write("program.prog", program);
        mh::Program p;
        std::string error;
        if (!mh::parse_program(dir_ + "/program.prog", program, p, error)) {
            outcome.log = error;
            return outcome;
        }
        {
            mh::Host host(settings);
            host.log().sink = [](const std::string&) {};
            mcn_main(host.context(), nullptr);
            if (setup) setup(host);
            mh::LoadedModule module;
            module.procedure_main = &procedure_main;
            module.path = module_path;
            mh::run_program(host, p, module);
            outcome.log = host.log().contents();
            if (after) after(host);
        }
        std::regex id(R"(^\[(\d+/\d+)\])");
        std::regex code(R"(^NOTE: Step \d+ \(TERVO\) ended with return code (-?\d+)\.$)");
        std::istringstream lines(outcome.log);
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch m;
            if (std::regex_search(line, m, id)) outcome.ids.push_back(m[1]);
            if (std::regex_match(line, m, code)) outcome.codes.push_back(std::stoi(m[1]));
        }
        return outcome;
    }

    // Looks at the host after the run, before it ends.
    std::function<void(mh::Host&)> after;
    // The file the run takes for the loaded module's (the module itself is linked in).
    std::string module_path;

private:
    std::string root_, dir_;
};
