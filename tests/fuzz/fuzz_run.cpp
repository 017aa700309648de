// Fuzz target: a whole run of a program, in-process, over a copy of the
// end-to-end cases' small data library. Programs that name a template-out
// file are skipped, so that no input writes outside the scratch folder.
#include <algorithm>
#include <cctype>

#include "fuzz_host.h"
#include "program/program.h"
#include "program/run_program.h"

void procedure_main();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path folder = [] {
        // The seeds name their data as library d "../plots_data".
        fs::path case_dir = fuzz::scratch() / "case";
        fs::create_directories(case_dir);
        fs::copy(fs::path(KAV_TEST_DIR) / "cases" / "plots_data", fuzz::scratch() / "plots_data",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return case_dir;
    }();
    std::string text = fuzz::text_of(data, size);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("tmplout") != std::string::npos) return 0;

    mh::Program program;
    std::string error;
    if (!mh::parse_program((folder / "program.prog").string(), text, program, error)) return 0;
    auto host = fuzz::make_host();
    mh::LoadedModule module;
    module.procedure_main = &procedure_main;
    mh::run_program(*host, program, module);
    return 0;
}
