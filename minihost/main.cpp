// minihost: runs programs with the TERVO procedure module.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "core/host.h"
#include "core/text.h"
#include "data/data_library.h"
#include "kernel/registry.h"
#include "image_records.h"
#include "loader/loader.h"
#include "program/program.h"
#include "program/run_program.h"

namespace {

constexpr const char* kUsage =
    "usage: minihost run PROGRAM [--lib NAME=DIR]... [--out DIR] [--registry FILE] [--display]\n"
    "                            [--message-ids] [--fail-alloc N] [--module PATH] [--no-picture]\n"
    "       minihost version [--module PATH]\n";

// Status 2 marks a wrong command line, and the message goes to standard error together with the
// usage.
int usage_error(const std::string& why) {
    std::cerr << "minihost: " << why << "\n" << kUsage;
    return 2;
}

// What keeps a program from running at all goes into the log, and the
// exit status is 2.
int setup_error(const std::string& error) {
    // Unlike usage_error, this goes to standard output, where the log goes.
    std::cout << mh::escape_controls(error) << "\n";
    return 2;
}

// A fixed-size field ends at its first NUL or fills all n bytes: "1.2" followed by NULs gives
// "1.2".
std::string field(const char* p, size_t n) {
    std::string s(p, n);
    return s.substr(0, s.find('\0'));
}

int print_version(mh::Host& host, const std::string& module_path) {
    mh::LoadedModule module;
    std::string error;
    if (!mh::load_module(host, module_path, mh::kModuleName, module, error)) {
        std::cout << "ERROR: " << error << "\n";
        return 2;
    }
    const ImageInformation* image = module.image;
    std::cout << "image information: " << field(image->tag, sizeof image->tag) << " version "
              << field(image->version, sizeof image->version) << ", release "
              << field(image->release, sizeof image->release) << ", built "
              << field(image->build_date, sizeof image->build_date) << "\n";
    auto zlvercn1 = reinterpret_cast<int (*)(void*)>(dlsym(module.library, "zlvercn1"));
    if (!zlvercn1) {
        std::cout << "ERROR: The module exports no version entry point zlvercn1.\n";
        mh::unload_module(module);
        return 2;
    }
    // The version record is printed word by word.
    uint64_t words[26] = {};
    // The buffer given to zlvercn1 must be exactly the size of a VersionRecord, 26 words of 8
    // bytes.
    static_assert(sizeof words == sizeof(VersionRecord));
    zlvercn1(words);
    // Only the first 17 of the 26 words are printed. Word 3 is printed as a number, each other
    // word as a pointer to text, and a null pointer as empty text.
    for (int w = 0; w < 17; ++w) {
        if (w == 3) {
            std::cout << "word 3: " << words[3] << "\n";
            continue;
        }
        const char* t = reinterpret_cast<const char*>(words[w]);
        std::cout << "word " << w << ": \"" << (t ? t : "") << "\"\n";
    }
    mh::unload_module(module);
    return 0;
}

int run_command(int argc, char** argv) {
    if (argc < 2) return usage_error("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    mh::HostSettings settings;
    std::string program_path;
    // The environment variable, when set, replaces the built-in module path, and --module replaces
    // both.
    std::string module_path = std::getenv("KAVTERVO_MODULE") ? std::getenv("KAVTERVO_MODULE") : KAV_MODULE_PATH;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it. At the end of the line it gives null, and
        // each option then reports its own usage error.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (a == "--lib") {
            const char* v = value("--lib");
            std::string s = v ? v : "";
            size_t eq = s.find('=');
            // "--lib data=/tmp" gives (data, /tmp). "=dir" or a value without "=" is refused, but
            // an empty folder is accepted.
            if (!v || eq == std::string::npos || eq == 0) return usage_error("--lib takes NAME=DIR");
            settings.libraries.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--out") {
            const char* v = value("--out");
            if (!v) return usage_error("--out takes a folder");
            settings.out_dir = v;
        } else if (a == "--registry") {
            const char* v = value("--registry");
            if (!v) return usage_error("--registry takes a file");
            settings.registry_file = v;
        } else if (a == "--module") {
            const char* v = value("--module");
            if (!v) return usage_error("--module takes a library path");
            module_path = v;
        } else if (a == "--display") {
            settings.display = true;
        } else if (a == "--no-picture") {
            settings.picture = false;
        } else if (a == "--message-ids") {
            settings.message_ids = true;
        } else if (a == "--fail-alloc") {
            const char* v = value("--fail-alloc");
            char* end = nullptr;
            // The whole text must be a number of at least 1: "3" passes, while "3x", "0" and "-1"
            // are refused.
            long n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end != '\0' || n < 1) return usage_error("--fail-alloc takes a whole number from 1");
            settings.fail_alloc = n;
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("unknown option " + a);
        } else if (program_path.empty() && command == "run") {
            program_path = a;
        } else {
            return usage_error("unexpected argument " + a);
        }
    }

    // Options are parsed before the command is checked, so a bad option is reported even for an
    // unknown command.
    if (command == "version") {
        mh::Host host(settings);
        return print_version(host, module_path);
    }
    if (command != "run") return usage_error("unknown command " + command);
    if (program_path.empty()) return usage_error("run needs a program");

    // Libraries and the registry file are checked before anything runs: a
    // wrong one is a wrong command line.
    auto libraries = std::move(settings.libraries);
    // clear leaves the moved-from vector in a known empty state before the Host copies the
    // settings.
    settings.libraries.clear();
    std::string error;
    mh::Registry::Tree registry;
    // This copy of the registry only checks the file and feeds the warning below. The Host's own
    // registry reads the same file again on its first open.
    if (!settings.registry_file.empty() && !mh::Registry::read_file(settings.registry_file, registry, error))
        return setup_error("ERROR: The registry file " + settings.registry_file + " of --registry cannot be used: " + error +
                           ".");
    mh::Program program;
    if (!mh::read_program(program_path, program, error)) return setup_error(error);
    mh::LoadedModule module;
    mh::RunSummary summary;
    size_t error_lines = 0;
    {
        mh::Host host(settings);
        for (auto& [name, folder] : libraries) {
            std::error_code ec;
            // A folder such as "./a/../b" is passed absolute and normalized, as b inside the
            // current folder. Each failure stops with status 2.
            if (!mh::assign_library(host, name, std::filesystem::absolute(folder, ec).lexically_normal().string(),
                                    error))
                return setup_error(error);
        }
        if (!mh::load_module(host, module_path, mh::kModuleName, module, error))
            return setup_error("ERROR: " + error);
        // Unused colors only warn; the run still goes on.
        if (std::string why = mh::Registry::colors_not_used(registry); !why.empty())
            host.log().line("WARNING: The registry file " + settings.registry_file + " of --registry " + why + ".");
        // The log keeps what is said before the run, for the results page's
        // first section, and nothing after, so a long program costs no
        // memory for its log.
        host.log().keep = false;
        summary = mh::run_program(host, program, module);
        // The log's ERROR lines decide the exit status together with the failed steps.
        error_lines = host.log().error_lines();
        // Tells a sweep over --fail-alloc where the run's allocations end.
        if (settings.fail_alloc > host.allocations())
            std::cerr << "minihost: --fail-alloc " << settings.fail_alloc << " was not reached; the run made "
                      << host.allocations() << " host allocations.\n";
        // The host ends first: what it discards may call back into the module.
    }
    mh::unload_module(module);
    // From what was issued: the steps' return codes and the ERROR messages.
    return summary.failed_steps || error_lines ? 1 : 0;
}

}  // namespace

// What minihost cannot go on with ends it with an ERROR and status 1, never
// with an exception that aborts it.
int main(int argc, char** argv) {
    // run_command's status comes back unchanged. Only an escaping exception turns into an ERROR
    // line and status 1.
    try {
        return run_command(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "ERROR: minihost ran out of memory and stopped; the rest of the program did not run."
                  << std::endl;
    } catch (const std::exception& e) {
        std::cout << "ERROR: minihost stopped: " << mh::escape_controls(e.what()) << std::endl;
    }
    return 1;
}
