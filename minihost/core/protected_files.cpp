#include "core/protected_files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mh {

namespace {

FileIdentity identity(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// A name that a rule refuses may appear between the look and the making:
// a few looks at what is there then, and the name is given up.
constexpr int kAttempts = 3;

}  // namespace

bool identity_of_path(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = identity(st);
    return true;
}

void ProtectedFiles::add_file(const std::string& path, const std::string& what) {
    for (const auto& [p, w] : files_)
        if (p == path) return;
    files_.emplace_back(path, what);
}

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

std::string ProtectedFiles::owner_of_name(const FileIdentity& folder, const std::string& name) const {
    for (const NameRule& rule : name_rules_)
        if (std::string what = rule(folder, name); !what.empty()) return what;
    return "";
}

ProtectedFiles::WriteOpen ProtectedFiles::open_for_writing(const std::string& path, bool empty_it) const {
    WriteOpen out;
    // The folder is opened first and the file within it, so that the
    // folder whose rules are asked is the one the file is made in.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        out.error = EISDIR;   // "x.csv/", "x.csv/.": a folder, never a file to make
        return out;
    }
    Descriptor dir;
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0) {
        out.error = errno;
        return out;
    }
    const FileIdentity folder_id = identity(st);
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (empty_it ? 0 : O_APPEND);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Descriptor file;
        bool created = false;
        file.fd = ::openat(dir.fd, name.c_str(), flags);
        if (file.fd < 0 && errno == ENOENT) {
            out.owner = owner_of_name(folder_id, name);
            if (!out.owner.empty()) return out;
            if (before_create) before_create();
            file.fd = ::openat(dir.fd, name.c_str(), flags | O_CREAT | O_EXCL, 0666);
            if (file.fd < 0 && errno == EEXIST) continue;   // made meanwhile: look at it as it is now
            created = file.fd >= 0;
        }
        if (file.fd < 0) {
            out.link = errno == ELOOP;   // O_NOFOLLOW: the name itself is a link
            out.error = errno;
            return out;
        }
        if (::fstat(file.fd, &st) != 0) {
            out.error = errno;
            return out;
        }
        out.owner = owner_of(identity(st));
        if (out.owner.empty()) out.owner = owner_of_name(folder_id, name);
        if (!out.owner.empty()) {
            // A file made here that is refused after all is taken away again,
            // unless something else has come to its name meanwhile.
            struct stat now {};
            if (created && ::fstatat(dir.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                identity(now) == identity(st))
                ::unlinkat(dir.fd, name.c_str(), 0);
            return out;
        }
        if (empty_it && S_ISREG(st.st_mode) && ::ftruncate(file.fd, 0) != 0) {
            out.error = errno;
            out.failed = "cannot be emptied for writing";
            return out;
        }
        out.fd = file.fd;
        file.fd = -1;
        return out;
    }
    out.error = EEXIST;
    return out;
}

}  // namespace mh
