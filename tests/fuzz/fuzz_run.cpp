// Fuzz target: a whole run of a program, in-process, over a copy of the
// data of every end-to-end case. Programs that name a template-out file are
// skipped, so that no input writes outside the scratch folder.
//
// An input whose first line is "/* case NAME */" runs from the copy of that
// case's folder: its WORK members are there, and the shared data folders it
// names as "../NAME". Any other input runs from an empty folder beside them.
#include <algorithm>
#include <cctype>

#include "fuzz_host.h"
#include "program/program.h"
#include "program/run_program.h"

void procedure_main();

namespace {

namespace fs = std::filesystem;

// The case folders with their data files, made once.
const fs::path& cases() {
    static const fs::path dir = [] {
        fs::path to = fuzz::scratch() / "cases";
        for (const fs::directory_entry& c : fs::directory_iterator(fs::path(KAV_TEST_DIR) / "cases")) {
            if (!c.is_directory()) continue;
            fs::create_directories(to / c.path().filename());
            for (const fs::directory_entry& f : fs::directory_iterator(c.path()))
                if (f.is_regular_file() && f.path().extension() == ".csv")
                    fs::copy_file(f.path(), to / c.path().filename() / f.path().filename(),
                                  fs::copy_options::overwrite_existing);
        }
        fs::create_directories(to / "fuzz_default");
        return to;
    }();
    return dir;
}

// The folder the input names on its first line, or the empty one.
fs::path program_folder(const std::string& text) {
    static const std::string open = "/* case ", close = " */";
    size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    if (first.size() > open.size() + close.size() && first.compare(0, open.size(), open) == 0 &&
        first.compare(first.size() - close.size(), close.size(), close) == 0) {
        std::string name = first.substr(open.size(), first.size() - open.size() - close.size());
        bool plain = std::all_of(name.begin(), name.end(),
                                 [](unsigned char c) { return std::isalnum(c) || c == '_'; });
        std::error_code ec;
        if (plain && fs::is_directory(cases() / name, ec)) return cases() / name;
    }
    return cases() / "fuzz_default";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::text_of(data, size);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("tmplout") != std::string::npos) return 0;

    mh::Program program;
    std::string error;
    if (!mh::parse_program((program_folder(text) / "program.prog").string(), text, program, error)) return 0;
    // A picture takes longer the larger it is, seconds at the largest size
    // GRAPHSIZE= allows, which the fuzzer would report as a timeout: only
    // pictures of the default size are drawn.
    mh::HostSettings settings;
    settings.picture = lower.find("graphsize") == std::string::npos;
    auto host = fuzz::make_host(settings);
    mh::LoadedModule module;
    module.procedure_main = &procedure_main;
    mh::run_program(*host, program, module);
    return 0;
}
