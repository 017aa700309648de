#include "core/file_writer.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_writer_testing.h"
#include "core/host.h"
#include "core/protected_files.h"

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
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// A name may change between a look and an open (made, taken away): a few
// looks at what is there then, and the name is given up.
constexpr int kAttempts = 3;

std::function<void()>& before_create_hook() {
    static std::function<void()> hook;
    return hook;
}

std::string not_regular(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link";
    if (S_ISDIR(mode)) return "it is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "it is not a regular file";
}

// Whether `head` begins as a picture minihost wrote: the PNG signature, an
// IHDR chunk, then the tEXt chunk that names minihost.
bool is_own_picture(const std::string& head) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8), ihdr("\0\0\0\x0dIHDR", 8);
    const std::string text = std::string(kPictureSoftwareKeyword) + '\0' + kPictureSoftwareText;
    const size_t n = text.size();
    const std::string chunk = std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                          static_cast<char>(n >> 8), static_cast<char>(n)} +
                              "tEXt" + text;
    const size_t at = signature.size() + ihdr.size() + 13 + 4;   // past IHDR's data and its CRC
    return head.size() >= at + chunk.size() && head.compare(0, signature.size(), signature) == 0 &&
           head.compare(signature.size(), ihdr.size(), ihdr) == 0 && head.compare(at, chunk.size(), chunk) == 0;
}

// Whether `head`, the first bytes of a file, is all of the file's or begins
// as a file of a kind minihost writes.
bool begins_as_own(const std::string& head) {
    auto begins = [&](const char* own) { return head.starts_with(own); };
    return head.empty() || begins(kTemplateProgramHead) || begins(kGraphTemplateHead) ||
           begins(kGraphRequestHead) || begins(kResultsPageHead) || is_own_picture(head);
}

// The first bytes of the open file, enough to tell its kind; false with
// errno set when it cannot be read.
bool read_head(int fd, std::string& head) {
    char buffer[256];
    size_t got = 0;
    while (got < sizeof buffer) {
        ssize_t n = ::pread(fd, buffer + got, sizeof buffer - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    head.assign(buffer, got);
    return true;
}

OwnFile refused(std::string why) { return {-1, true, std::move(why)}; }
OwnFile failed(int err) { return {-1, false, std::strerror(err)}; }

// Takes away the file `file`, when `name` in `dir` still names it.
void take_away(int dir, const std::string& name, const FileIdentity& file) {
    struct stat now {};
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && identity(now) == file)
        ::unlinkat(dir, name.c_str(), 0);
}

struct Place {
    Descriptor dir;
    std::string name;
};

// Opens the folder of `path`, so that the folder whose rules are asked is
// the one the file is made in.
bool open_folder(const std::string& path, Place& place, FileIdentity& folder, int& err) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (place.name.empty() || place.name == "." || place.name == "..") {
        err = EISDIR;   // "x.csv/", "x.csv/.": a folder, never a file to make
        return false;
    }
    place.dir.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (place.dir.fd < 0 || ::fstat(place.dir.fd, &st) != 0) {
        err = errno;
        return false;
    }
    folder = identity(st);
    return true;
}

OwnFile open_in(Host& host, Place& place, const FileIdentity& folder, OwnFileKind kind, bool empty_it) {
    const ProtectedFiles& kept = host.service<ProtectedFiles>();
    const char* name = place.name.c_str();
    // Read and write: the first bytes tell whether the file is minihost's.
    // Never blocking: a FIFO or a device at the name must not hold the run.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (empty_it ? 0 : O_APPEND);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Descriptor file;
        bool created = false;
        struct stat st {};
        if (::fstatat(place.dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Not even opened when it is no regular file: opening a device may act.
            if (!S_ISREG(st.st_mode)) return refused(not_regular(st.st_mode));
            file.fd = ::openat(place.dir.fd, name, flags);
            if (file.fd < 0 && errno == ENOENT) continue;   // taken away meanwhile
        } else if (errno == ENOENT) {
            if (std::string owner = kept.owner_of_name(folder, place.name, kind); !owner.empty())
                return refused("it is " + owner);
            if (before_create_hook()) before_create_hook()();
            file.fd = ::openat(place.dir.fd, name, flags | O_CREAT | O_EXCL, 0666);
            if (file.fd < 0 && errno == EEXIST) continue;   // made meanwhile: look at it as it is now
            created = file.fd >= 0;
        } else {
            return failed(errno);
        }
        if (file.fd < 0) return errno == ELOOP ? refused(not_regular(S_IFLNK)) : failed(errno);
        if (::fstat(file.fd, &st) != 0) return failed(errno);
        if (!S_ISREG(st.st_mode)) return refused(not_regular(st.st_mode));
        const int fl = ::fcntl(file.fd, F_GETFL);
        if (fl < 0 || ::fcntl(file.fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return failed(errno);

        std::string why;
        if (std::string owner = kept.owner_of(identity(st)); !owner.empty()) why = "it is " + owner;
        else if (std::string by_name = kept.owner_of_name(folder, place.name, kind); !by_name.empty())
            why = "it is " + by_name;
        else if (st.st_nlink != 1)
            why = "it has " + std::to_string(st.st_nlink) + " links (a hard link)";
        if (why.empty() && !created) {
            std::string head;
            if (!read_head(file.fd, head)) return failed(errno);
            if (!begins_as_own(head)) why = "it is not a file minihost wrote";
        }
        if (!why.empty()) {
            // A file made here that is refused after all (a kept path that
            // had no file yet) is taken away again.
            if (created) take_away(place.dir.fd, place.name, identity(st));
            return refused(why);
        }
        if (empty_it && ::ftruncate(file.fd, 0) != 0) return failed(errno);
        return {file.release(), false, ""};
    }
    return failed(EEXIST);
}

}  // namespace

void testing::set_before_create(std::function<void()> hook) { before_create_hook() = std::move(hook); }

OwnFile open_own_file(Host& host, const std::string& path, OwnFileKind kind, bool empty_it) {
    Place place;
    FileIdentity folder;
    int err = 0;
    if (!open_folder(path, place, folder, err)) return failed(err);
    return open_in(host, place, folder, kind, empty_it);
}

bool write_whole_file(Host& host, const std::string& path, OwnFileKind kind, const std::string& bytes,
                      std::string& why) {
    bool refused = false;
    return write_whole_file(host, path, kind, bytes, why, refused);
}

bool write_whole_file(Host& host, const std::string& path, OwnFileKind kind, const std::string& bytes,
                      std::string& why, bool& refused) {
    refused = false;
    Place place;
    FileIdentity folder;
    int err = 0;
    if (!open_folder(path, place, folder, err)) {
        why = std::strerror(err);
        return false;
    }
    OwnFile opened = open_in(host, place, folder, kind, true);
    if (opened.fd < 0) {
        why = opened.why;
        refused = opened.refused;
        return false;
    }
    Descriptor file{opened.fd};
    size_t done = 0;
    err = 0;
    while (done < bytes.size() && !err) {
        ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += static_cast<size_t>(n);
    }
    // A full disk may show only when the file is closed.
    struct stat written {};
    const bool known = ::fstat(file.fd, &written) == 0;
    if (::close(file.release()) != 0 && !err) err = errno;
    if (err && known) take_away(place.dir.fd, place.name, identity(written));
    if (!err) return true;
    why = std::strerror(err);
    return false;
}

}  // namespace mh
