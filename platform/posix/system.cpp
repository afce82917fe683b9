// The process's identity on POSIX: the executable's path and the lock file that marks a
// running host.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

NamedMutex::NamedMutex(std::string_view name) : handle_(std::make_unique<Handle>()) {
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folder = runtime;
    } else {
        folder = "/tmp/torvelhost-" + std::to_string(::getuid());
        ::mkdir(folder.c_str(), 0700);
    }
    std::string file;
    for (char c : name)
        file.push_back(c == '\\' || c == '/' ? '_' : c);
    const std::string path = folder + "/" + file + ".lock";
    handle_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle_->fd >= 0)
        ::flock(handle_->fd, LOCK_SH | LOCK_NB);
}

NamedMutex::~NamedMutex() {
    Close();
}

void NamedMutex::Close() {
    if (handle_ && handle_->fd >= 0) {
        ::close(handle_->fd);
        handle_->fd = -1;
    }
}

}  // namespace torvel
