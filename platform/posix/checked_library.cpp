// The checks of platform/checked_library.h: the path walked one name at a time from the root,
// each link read and its target walked in turn, each folder checked on entry; the file checked
// by the descriptor that the loader then maps.
#include "platform/checked_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <compare>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/posix/checked_library_seam.h"

namespace torvel {
namespace {

void (*g_after_check)(const std::string& path) = nullptr;

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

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

// Closes the descriptor when it goes unless it was released.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

enum class Failure { kNone, kMissing, kUnsafe };

// A file that passed the checks: its descriptor, the path without links it was found at, and
// what it is.
struct CheckedFile {
    Descriptor file;
    std::string resolved;
    struct stat status {};
    Failure failure = Failure::kNone;
    std::string reason;
};

CheckedFile Refused(Failure failure, std::string reason) {
    CheckedFile refused;
    refused.failure = failure;
    refused.reason = std::move(reason);
    return refused;
}

// Puts the names of `path` in front of those still to walk.
void PushNames(std::string_view path, std::deque<std::string>& names) {
    std::deque<std::string> these;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".")
            these.emplace_back(name);
        start = end + 1;
    }
    names.insert(names.begin(), these.begin(), these.end());
}

std::string Child(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

CheckedFile UnsafeFolder(const std::string& folder) {
    return Refused(Failure::kUnsafe, "the folder " + folder + " may be changed by others");
}

// Walks `path` as the kernel would, but checks each folder before looking into it. A link is
// read from a folder already found safe and must be root's or the user's, so only they chose
// where it points; its target is then walked by the same rule. Once every folder on the way is
// safe, no one else can put another file where the walk ended.
CheckedFile OpenChecked(const std::string& path) {
    const auto missing = [&](int error) {
        return Refused(Failure::kMissing, path + ": " + std::strerror(error));
    };
    if (path.empty())
        return missing(ENOENT);
    std::deque<std::string> names;
    PushNames(path, names);
    if (path.front() != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return missing(errno);
        PushNames(here, names);
    }

    // `folder` holds no link and every folder up to it is safe.
    std::string folder = "/";
    std::string file = folder;
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0 || !SafeFolder(status))
        return UnsafeFolder(folder);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == "..") {
            // The folder above one already checked was checked on the way down.
            folder = file = Parent(folder);
            continue;
        }
        const std::string entry = Child(folder, name);
        if (::lstat(entry.c_str(), &status) != 0)
            return missing(errno);
        if (S_ISLNK(status.st_mode)) {
            // In a folder with the sticky bit anyone may have made the link.
            if (!OwnedByRootOrUs(status)) {
                return Refused(Failure::kUnsafe, "the link " + entry + " belongs to someone else");
            }
            if (++links > kMaxLinks)
                return missing(ELOOP);
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(entry.c_str(), target.data(), target.size());
            if (length < 0)
                return missing(errno);
            if (static_cast<std::size_t>(length) == target.size())
                return missing(ENAMETOOLONG);
            target.resize(static_cast<std::size_t>(length));
            PushNames(target, names);
            if (target.starts_with('/'))
                folder = file = "/";
            continue;
        }
        file = entry;
        if (names.empty())
            break;
        if (!S_ISDIR(status.st_mode))
            return missing(ENOTDIR);
        if (!SafeFolder(status))
            return UnsafeFolder(entry);
        folder = entry;
    }

    CheckedFile checked;
    checked.file = Descriptor(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (checked.file.get() < 0)
        return Refused(Failure::kMissing, file + ": " + std::strerror(errno));
    if (::fstat(checked.file.get(), &checked.status) != 0 || !S_ISREG(checked.status.st_mode) ||
        !OwnedByRootOrUs(checked.status) || OthersMayWrite(checked.status)) {
        return Refused(Failure::kUnsafe, "the file " + file + " may be changed by others");
    }
    checked.resolved = file;
    return checked;
}

// The descriptor each library file was first loaded through, open for the life of the process:
// the loader knows a library by the path it was loaded through, and a descriptor number closed
// and given out again would name the earlier library.
struct FileId {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FileId&) const = default;
};

FileId IdOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

std::mutex& LoadMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<FileId, int>& LoadedThrough() {
    static std::map<FileId, int> descriptors;
    return descriptors;
}

// The path that names the open descriptor, when the system has one (/proc is mounted) and it
// leads to this file.
std::optional<std::string> DescriptorPath(int fd, FileId id) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || IdOf(status) != id)
        return std::nullopt;
    return path;
}

CheckedLibrary::Failure LibraryFailure(Failure failure) {
    return failure == Failure::kUnsafe ? CheckedLibrary::Failure::kUnsafe
                                       : CheckedLibrary::Failure::kMissing;
}

}  // namespace

namespace posix {

void SetAfterLibraryCheck(void (*hook)(const std::string& path)) {
    g_after_check = hook;
}

}  // namespace posix

CheckedLibrary LoadCheckedLibrary(const std::string& path) {
    CheckedFile checked = OpenChecked(path);
    if (checked.failure != Failure::kNone)
        return {nullptr, LibraryFailure(checked.failure), std::move(checked.reason)};
    if (g_after_check)
        g_after_check(checked.resolved);

    const std::lock_guard lock(LoadMutex());
    auto& loaded = LoadedThrough();
    const FileId id = IdOf(checked.status);
    const auto [known, first] = loaded.emplace(id, checked.file.get());
    // Without /proc no path names the descriptor. The file is then loaded by the path it was
    // found at, which has no link and where only root and the user can put another file; a
    // second look at that path after the load shows that the file is still the one checked.
    const std::optional<std::string> descriptor_path = DescriptorPath(known->second, id);
    const std::string& through = descriptor_path ? *descriptor_path : checked.resolved;
    void* handle = ::dlopen(through.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader names the file by the descriptor's path; the reader knows it by its own.
        const char* error = ::dlerror();
        std::string reason = error ? error : "it cannot be loaded";
        if (reason.starts_with(through))
            reason.replace(0, through.size(), checked.resolved);
        if (first)
            loaded.erase(known);
        return {nullptr, CheckedLibrary::Failure::kNotLoadable, std::move(reason)};
    }
    struct stat after;
    if (!descriptor_path && (::stat(checked.resolved.c_str(), &after) != 0 || IdOf(after) != id)) {
        ::dlclose(handle);
        if (first)
            loaded.erase(known);
        return {nullptr, CheckedLibrary::Failure::kUnsafe,
                "the file " + checked.resolved + " changed while it was loaded"};
    }
    if (first)
        checked.file.Release();
    return {handle, CheckedLibrary::Failure::kNone, {}};
}

CheckedText ReadCheckedFile(const std::string& path) {
    CheckedFile checked = OpenChecked(path);
    if (checked.failure != Failure::kNone) {
        return {{},
                checked.failure == Failure::kUnsafe ? CheckedText::Failure::kUnsafe
                                                    : CheckedText::Failure::kMissing,
                std::move(checked.reason)};
    }
    CheckedText read;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(checked.file.get(), block, sizeof block);
        if (n == 0)
            return read;
        if (n < 0 && errno != EINTR) {
            return {{},
                    CheckedText::Failure::kUnreadable,
                    checked.resolved + ": " + std::strerror(errno)};
        }
        if (n > 0)
            read.text.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace torvel
