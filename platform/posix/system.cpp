#include "platform/system.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace torvel {

void TuneHeapForMessages() {
    // Every message allocates its text, a wide copy and the decoded bytes, each up to a few
    // megabytes. By default such blocks are mapped for each message and unmapped after it, and
    // touching fresh pages costs more than the work on them. Below 4 MiB blocks now come from
    // the heap, which keeps what is freed; the document buffer, larger, stays mapped so that it
    // grows by remapping rather than by copying.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void ProtectProcessMemory() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void WipeSecret(void* data, std::size_t size) {
    ::explicit_bzero(data, size);
}

void PreparePagesForWriting(void* data, std::size_t size) {
    // Only whole pages inside the block: the pages at its edges may be shared with other
    // blocks, and are touched once at most anyway.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    // Kernels before 5.14 refuse the advice; the pages then fault in one by one as before.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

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

HRESULT ModuleObject::Init() {
    return S_OK;
}

void ModuleObject::Term() {}

namespace {
bool g_control_hosting = false;
}

// Qt hosts a control's widget in any widget, so there is no window class to register; the
// flag lets the dialog refuse to create its host window before hosting was initialised, as the
// platform would.
HRESULT InitControlHosting() {
    g_control_hosting = true;
    return S_OK;
}

bool ControlHostingInitialized() {
    return g_control_hosting;
}

std::ptrdiff_t ReadChannel(std::FILE* in, void* data, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(::fileno(in), data, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

StandardChannel TakeStandardStreams() {
    ::signal(SIGPIPE, SIG_IGN);
    StandardChannel channel;
    const int in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    channel.in = in >= 0 ? ::fdopen(in, "rb") : nullptr;
    channel.out = out >= 0 ? ::fdopen(out, "wb") : nullptr;
    return channel;
}

namespace {

// A pipe holds 64 KiB by default, so a message of a megabyte crosses it in sixteen turns of
// writer and reader. Room for a whole message lets each side move it in one. Where the channel
// is no pipe, or the system allows less, the size stays as it is.
void GrowPipe(std::FILE* stream) {
    constexpr int kMessageRoom = 1 << 20;
    ::fcntl(fileno(stream), F_SETPIPE_SZ, kMessageRoom);
}

// A message's blocks (the request text, its UTF-16 copy, the decoded piece, the reply) are a
// few megabytes each. By default the C library maps such blocks fresh from the system and unmaps
// them when freed, so every request pays for clearing and faulting in new pages; kept in the
// heap instead, each request reuses the last one's. Larger blocks, such as a growing document
// buffer, are still mapped, so they grow by remapping.
void KeepMessageBlocks() {
    constexpr int kMappedFrom = 4 << 20;
    constexpr int kKeptFree = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    ::mallopt(M_TRIM_THRESHOLD, kKeptFree);
}

}  // namespace

void MakeBinaryChannel(const StandardChannel& channel) {
    KeepMessageBlocks();
    if (channel.in) {
        GrowPipe(channel.in);
        std::setvbuf(channel.in, nullptr, _IOFBF, 65536);
    }
    if (channel.out) {
        GrowPipe(channel.out);
        std::setvbuf(channel.out, nullptr, _IONBF, 0);
    }
}

}  // namespace torvel
