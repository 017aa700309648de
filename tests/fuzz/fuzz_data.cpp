// Fuzz target: the CSV member and sidecar loader and the WHERE compiler.
// The input is split at the first two 0x01 bytes into the member's text,
// its sidecar's text (none when empty) and a WHERE condition.
#include <fstream>

#include "core/options.h"
#include "data/data_library.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in = fuzz::text_of(data, size);
    size_t a = in.find('\x01');
    size_t b = a == std::string::npos ? std::string::npos : in.find('\x01', a + 1);
    std::string csv = in.substr(0, a);
    std::string sidecar = a == std::string::npos ? "" : in.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    std::string where = b == std::string::npos ? "" : in.substr(b + 1);

    const auto dir = fuzz::scratch();
    std::ofstream(dir / "m.csv", std::ios::binary) << csv;
    std::error_code ec;
    std::filesystem::remove(dir / "m.vars.csv", ec);
    if (!sidecar.empty()) std::ofstream(dir / "m.vars.csv", std::ios::binary) << sidecar;

    mh::HostSettings settings;
    settings.libraries = {{"WORK", dir.string()}};
    auto host = fuzz::make_host(settings);
    host->begin_step();
    std::string error;
    // Half the inputs under name mode ANY, chosen by the first byte.
    if (size > 0 && (data[0] & 1)) host->service<mh::Options>().set("NAMEMODE", "ANY");
    mh::open_dataset(*host, "", "m", where.empty() ? "" : "where=(" + where + ")", error);
    host->end_step();
    return 0;
}
