// Files that a file the host writes for the module may never replace or
// make: the program, the files of the data sets and the graphs' files. The
// service areas that know such files add a lister (files by path, compared
// by identity, so that no other spelling of a name - a hard link, "./",
// ".." - gets past it) or a name rule (names that such a file has, or would
// have once made). The file service opens a file for writing only here, so
// that what is checked is what is written.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    // by its name alone, whether it exists or not, or "".
    using NameRule = std::function<std::string(const FileIdentity& folder, const std::string& name)>;
    void add_name_rule(NameRule rule) { name_rules_.push_back(std::move(rule)); }

    // What the file with this identity is, or "" when it is none of the
    // listed files. The listers answer before the files kept for the run.
    std::string owner_of(const FileIdentity& file) const;
    std::string owner_of_name(const FileIdentity& folder, const std::string& name) const;

    // Opens `path` for writing, when it is none of the protected files:
    // a link at the name is never followed, a name that a rule refuses is
    // never made, and the identity is checked on the file opened. Then,
    // with `empty_it`, the file is emptied; else it is written at its end.
    struct WriteOpen {
        int fd = -1;                // the open file, or -1
        std::string owner;          // set when the file is protected: what it is
        bool link = false;          // the name is a symbolic link
        int error = 0;              // else the system's reason
        const char* failed = "cannot be opened for writing";
    };
    WriteOpen open_for_writing(const std::string& path, bool empty_it) const;

    // For tests: runs after an absent name has been checked and before the
    // file is made, where another process could put something at the name.
    std::function<void()> before_create;

private:
    std::vector<Lister> listers_;
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<NameRule> name_rules_;
};

}  // namespace mh
