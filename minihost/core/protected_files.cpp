#include "core/protected_files.h"

#include <sys/stat.h>

namespace mh {

std::string ProtectedFiles::owner_of(unsigned long long device, unsigned long long inode) const {
    std::vector<std::pair<std::string, std::string>> files = files_;
    for (const Lister& lister : listers_) lister(files);
    for (const auto& [path, what] : files) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && static_cast<unsigned long long>(st.st_dev) == device &&
            static_cast<unsigned long long>(st.st_ino) == inode)
            return what;
    }
    return "";
}

}  // namespace mh
