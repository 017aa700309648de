// The data sets' files, kept from the files that the host writes for the
// module: by their names, and by the files that the run's data sets were
// read from.
#include <algorithm>
#include <cctype>

#include "core/host.h"
#include "core/protected_files.h"
#include "data/data_library.h"
#include "data/data_set.h"

namespace mh {

namespace {

bool ends_ignoring_case(const std::string& name, const std::string& tail) {
    return name.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char t, char n) { return t == std::tolower(static_cast<unsigned char>(n)); });
}

}  // namespace

void protect_data_file_names(Host& host) {
    // A member, its sidecar or a view may be found under any such name, in
    // a library assigned now, later or never, and member names ignore case.
    host.service<ProtectedFiles>().add_name_rule([](const FileIdentity&, const std::string& name) -> std::string {
        if (ends_ignoring_case(name, ".csv") || ends_ignoring_case(name, ".view"))
            return "a data set's file by its name: minihost reads a file whose name ends in .csv or .view as data";
        return "";
    });
}

void keep_files_read_protected(Host& host) {
    ProtectedFiles& protect = host.service<ProtectedFiles>();
    for (const DataSet* ds : host.service<DataService>().opened())
        for (const std::string& f : ds->files)
            protect.add_file(f, "a file that the data set " + ds->display_name + " was read from earlier in the run");
}

}  // namespace mh
