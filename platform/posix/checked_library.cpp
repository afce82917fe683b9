// The checks of platform/checked_library.h: every folder by its resolved path, the file by the
// descriptor that the loader then maps through /proc.
#include "platform/checked_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/posix/checked_library_seam.h"

namespace torvel {
namespace {

void (*g_after_check)(const std::string& path) = nullptr;

bool OwnedByRootOrUs(const struct stat& status) {
    return status.st_uid == 0 || status.st_uid == ::geteuid();
}

bool OthersMayWrite(const struct stat& status) {
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether no one but root and the user can change what the folder holds.
bool SafeFolder(const struct stat& status) {
    if (!S_ISDIR(status.st_mode) || !OwnedByRootOrUs(status))
        return false;
    return !OthersMayWrite(status) || (status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0);
}

CheckedLibrary Refused(CheckedLibrary::Failure failure, std::string reason) {
    return {nullptr, failure, std::move(reason)};
}

// Closes the descriptor when the load is over unless it was kept.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// The descriptor each library file was first loaded through, open for the life of the process:
// the loader knows a library by the path it was loaded through, and a descriptor number closed
// and given out again would name the earlier library.
struct FileId {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FileId&) const = default;
};

std::mutex& LoadMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<FileId, int>& LoadedThrough() {
    static std::map<FileId, int> descriptors;
    return descriptors;
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

namespace posix {

void SetAfterLibraryCheck(void (*hook)(const std::string& path)) {
    g_after_check = hook;
}

}  // namespace posix

CheckedLibrary LoadCheckedLibrary(const std::string& path) {
    char* resolved_text = ::realpath(path.c_str(), nullptr);
    if (!resolved_text)
        return Refused(CheckedLibrary::Failure::kMissing, path + ": " + std::strerror(errno));
    const std::string resolved(resolved_text);
    std::free(resolved_text);

    // The resolved path holds no links, so each folder is the one the file is reached through;
    // once they are all safe, no one else can put another file at this path.
    std::string folder = resolved;
    do {
        folder.resize(std::max<std::size_t>(folder.rfind('/'), 1));
        struct stat status;
        if (::lstat(folder.c_str(), &status) != 0 || !SafeFolder(status)) {
            return Refused(CheckedLibrary::Failure::kUnsafe,
                           "the folder " + folder + " may be changed by others");
        }
    } while (folder != "/");

    Descriptor file(::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        return Refused(CheckedLibrary::Failure::kMissing, resolved + ": " + std::strerror(errno));
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || !OwnedByRootOrUs(status) ||
        OthersMayWrite(status)) {
        return Refused(CheckedLibrary::Failure::kUnsafe,
                       "the file " + resolved + " may be changed by others");
    }
    if (g_after_check)
        g_after_check(resolved);

    const std::lock_guard lock(LoadMutex());
    auto& loaded = LoadedThrough();
    const auto [known, first] = loaded.emplace(FileId{status.st_dev, status.st_ino}, file.get());
    const std::string through = DescriptorPath(known->second);
    void* handle = ::dlopen(through.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader names the file by the descriptor's path; the reader knows it by its own.
        const char* error = ::dlerror();
        std::string reason = error ? error : "it cannot be loaded";
        if (reason.starts_with(through))
            reason.replace(0, through.size(), resolved);
        if (first)
            loaded.erase(known);
        return Refused(CheckedLibrary::Failure::kNotLoadable, std::move(reason));
    }
    if (first)
        file.Release();
    return {handle, CheckedLibrary::Failure::kNone, {}};
}

}  // namespace torvel
