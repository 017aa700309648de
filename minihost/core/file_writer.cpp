#include "core/file_writer.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "core/host.h"
#include "core/protected_files.h"

namespace mh {

bool write_whole_file(Host& host, const std::string& path, OwnFileKind, const std::string& bytes, std::string& why) {
    ProtectedFiles::WriteOpen opened = host.service<ProtectedFiles>().open_for_writing(path, true);
    if (opened.link) {
        why = "it is a symbolic link";
        return false;
    }
    if (!opened.owner.empty()) {
        why = "it is " + opened.owner;
        return false;
    }
    if (opened.fd < 0) {
        why = std::strerror(opened.error);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(opened.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(errno);
            ::close(opened.fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(opened.fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace mh
