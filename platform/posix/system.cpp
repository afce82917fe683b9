// The process's identity on POSIX: the executable's path and the lock file that marks a
// running host.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix/host_descriptors.h"

namespace torvel {

std::string ExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

char PathSeparator() {
    return '/';
}

// The named object is a lock file in the user's runtime folder, held with a shared lock, so
// any number of hosts may run at once, as with a mutex that nobody waits on.
struct NamedMutex::Handle {
    int fd = -1;
};

namespace {

// The folder for lock files, open: the user's runtime folder, else a folder of the user's own
// under /tmp, made private or taken only when it is a real folder that is ours alone; -1 when
// there is none we may use.
int OpenLockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string folder = "/tmp/torvelhost-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() &&
        (status.st_mode & 07777) == 0700) {
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace

NamedMutex::NamedMutex(std::string_view name) : handle_(std::make_unique<Handle>()) {
    const int folder = OpenLockFolder();
    if (folder < 0)
        return;
    std::string file;
    for (char c : name)
        file.push_back(c == '\\' || c == '/' ? '_' : c);
    file += ".lock";
    handle_->fd = ::openat(folder, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    ::close(folder);
    if (handle_->fd >= 0) {
        ::flock(handle_->fd, LOCK_SH | LOCK_NB);
        posix::MarkHostDescriptor(handle_->fd);
    }
}

NamedMutex::~NamedMutex() {
    Close();
}

void NamedMutex::Close() {
    if (handle_ && handle_->fd >= 0) {
        posix::UnmarkHostDescriptor(handle_->fd);
        ::close(handle_->fd);
        handle_->fd = -1;
    }
}

}  // namespace torvel
