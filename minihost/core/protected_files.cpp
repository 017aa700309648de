/*
 * Decides whether a file is one of the protected files. It compares the device and inode of each
 * listed path with the identity asked about, and for names it asks each name rule in turn. The
 * listers are called afresh on every query.
 */
#include "core/protected_files.h"

#include <sys/stat.h>

namespace mh {

bool identity_of_path(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

void ProtectedFiles::add_file(const std::string& path, const std::string& what) {
    for (const auto& [p, w] : files_)
        if (p == path) return;
    files_.emplace_back(path, what);
}

// The listed paths are re-examined on every call, so files made or removed during the run are
// seen. A path that cannot be examined is skipped.
std::string ProtectedFiles::owner_of(const FileIdentity& file) const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const Lister& lister : listers_) lister(files);
    files.insert(files.end(), files_.begin(), files_.end());
    for (const auto& [path, what] : files) {
        FileIdentity id;
        if (identity_of_path(path, id) && id == file) return what;
    }
    return "";
}

std::string ProtectedFiles::owner_of_name(const FileIdentity& folder, const std::string& name,
                                          OwnFileKind writer) const {
    // Rules are asked in the order they were added; the first non-empty answer wins.
    for (const NameRule& rule : name_rules_)
        if (std::string what = rule(folder, name, writer); !what.empty()) return what;
    return "";
}

}  // namespace mh
