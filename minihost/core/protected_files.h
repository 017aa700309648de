// Files that a file the host writes for the module may never replace or
// make: the program, the files of the data sets and the graphs' files. The
// service areas that know such files add a lister (files by path, compared
// by identity, so that no other spelling of a name - a hard link, "./",
// ".." - gets past it) or a name rule (names that such a file has, or would
// have once made). minihost's one writer (core/file_writer.h) asks them
// about every file it opens.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_writer.h"

namespace mh {

class Host;

// A file's device and inode.
struct FileIdentity {
    unsigned long long device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when the path names nothing that can be looked at; a link is followed.
bool identity_of_path(const std::string& path, FileIdentity& out);

class ProtectedFiles {
public:
    explicit ProtectedFiles(Host&) {}
    // A lister adds (path, what the file is) pairs, such as
    // ("/data/pts.csv", "the member file of the data set WORK.PTS").
    using Lister = std::function<void(std::vector<std::pair<std::string, std::string>>& files)>;
    void add_lister(Lister lister) { listers_.push_back(std::move(lister)); }
    // A file kept for the whole run; a path added again keeps its first text.
    void add_file(const std::string& path, const std::string& what);
    // What a file named `name` (no folder part) in the folder `folder` is
    // by its name alone, whether it exists or not, or "". `writer` is the
    // kind of file that is about to be written there: a rule lets a file's
    // own writer through.
    using NameRule =
        std::function<std::string(const FileIdentity& folder, const std::string& name, OwnFileKind writer)>;
    void add_name_rule(NameRule rule) { name_rules_.push_back(std::move(rule)); }

    // What the file with this identity is, or "" when it is none of the
    // listed files. The listers answer before the files kept for the run.
    std::string owner_of(const FileIdentity& file) const;
    std::string owner_of_name(const FileIdentity& folder, const std::string& name, OwnFileKind writer) const;

private:
    std::vector<Lister> listers_;
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<NameRule> name_rules_;
};

}  // namespace mh
