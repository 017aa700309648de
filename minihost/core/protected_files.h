// Files that a file the host writes for the module may never replace: the
// program and the files of the data sets. The service areas that know
// such files add a lister; the file service asks by identity, so that no
// other spelling of a name (a link, "./", "..") gets past it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mh {

class Host;

class ProtectedFiles {
public:
    explicit ProtectedFiles(Host&) {}
    // A lister adds (path, what the file is) pairs, such as
    // ("/data/pts.csv", "the member file of the data set WORK.PTS").
    using Lister = std::function<void(std::vector<std::pair<std::string, std::string>>& files)>;
    void add_lister(Lister lister) { listers_.push_back(std::move(lister)); }
    void add_file(const std::string& path, const std::string& what) { files_.emplace_back(path, what); }

    // What the file with this device and inode is, or "" when it is none of
    // the protected files.
    std::string owner_of(unsigned long long device, unsigned long long inode) const;

private:
    std::vector<Lister> listers_;
    std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace mh
