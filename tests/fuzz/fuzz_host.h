// What the fuzz targets share: a fresh minihost host per input, connected
// to the module in-process, with a scratch folder of its own and a log that
// is counted but not kept.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/host.h"
#include "entry/module_records.h"

namespace fuzz {

// A folder for this process, made once and removed at exit. Every input
// writes files, so it lies in memory where there is a memory file system:
// on a disk, rewriting a file costs milliseconds.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::string pattern = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm/kav-fuzz-XXXXXX"
                                                                            : "/tmp/kav-fuzz-XXXXXX";
        std::filesystem::path p = mkdtemp(pattern.data()) ? pattern : "/tmp/kav-fuzz";
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return p;
    }();
    return dir;
}

inline std::unique_ptr<mh::Host> make_host(mh::HostSettings settings = {}) {
    settings.out_dir = (scratch() / "out").string();
    auto host = std::make_unique<mh::Host>(std::move(settings));
    host->log().sink = [](const std::string&) {};
    host->log().keep = false;
    mcn_main(host->context(), nullptr);
    return host;
}

inline std::string text_of(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
