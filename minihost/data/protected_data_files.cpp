// The data sets' files, kept from the files that the host writes for the
// module: by their names, and by the files that the run's data sets were
// read from.
#include "core/host.h"
#include "core/protected_files.h"
#include "core/text.h"
#include "data/data_library.h"
#include "data/data_set.h"

namespace mh {

void protect_data_file_names(Host& host) {
    // A member, its sidecar or a view may be found under any such name, in
    // a library assigned now, later or never, and member names ignore case.
    host.service<ProtectedFiles>().add_name_rule([](const FileIdentity&, const std::string& name, OwnFileKind) -> std::string {
        const std::string upper = upper_text(name);
        if (upper.ends_with(".CSV") || upper.ends_with(".VIEW"))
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
