// Isolated work on POSIX: a child forked for the one run. It sees the caller's memory
// copy-on-write (locked secrets come to it wiped), holds none of the host's own descriptors (the
// channel, the lock file), dies with its parent, and must report its window shown within a
// bounded time, or it is ended and the run counts as having no window system. The libraries'
// descriptors stay: a library loaded through its descriptor is known by that descriptor's name.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/isolation.h"
#include "platform/posix/host_descriptors.h"
#include "platform/posix/isolation_seam.h"

namespace torvel {
namespace posix {
namespace {

std::atomic<bool> g_no_window_system{false};
// In an isolated child, the pipe to the parent; -1 elsewhere.
int g_report = -1;

}  // namespace

void AnswerNoWindowSystem() {
    g_no_window_system = true;
}

}  // namespace posix

namespace {

// How long the child may take to show its window: starting the toolkit and loading the
// document included, on a loaded machine.
constexpr auto kWindowPatience = std::chrono::seconds(30);

// The messages on the report pipe: a byte for the window shown; then the finish, followed by
// the passed bytes' count (kNoBytes for none), the record's size and the record.
constexpr std::uint8_t kShownMessage = 'W';
constexpr std::uint8_t kFinishMessage = 'F';
constexpr std::uint64_t kNoBytes = UINT64_MAX;
constexpr std::size_t kFinishHeader = 1 + sizeof(std::uint64_t) + sizeof(std::uint32_t);

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    int get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

class ChildOutlet final : public IsolatedOutlet {
  public:
    ChildOutlet(int report, int bytes) : report_(report), bytes_(bytes) {}

    bool PassBytes(std::span<const std::uint8_t> bytes) override {
        if (passed_ != kNoBytes)
            return false;
        if (!WriteAll(bytes_, bytes.data(), bytes.size()))
            return false;
        passed_ = bytes.size();
        return true;
    }

    void Finish(std::span<const std::uint8_t> record) override {
        std::vector<std::uint8_t> message(kFinishHeader);
        message[0] = kFinishMessage;
        const auto size = static_cast<std::uint32_t>(record.size());
        std::memcpy(message.data() + 1, &passed_, sizeof passed_);
        std::memcpy(message.data() + 1 + sizeof passed_, &size, sizeof size);
        message.insert(message.end(), record.begin(), record.end());
        WriteAll(report_, message.data(), message.size());
    }

  private:
    int report_;
    int bytes_;
    std::uint64_t passed_ = kNoBytes;
};

[[noreturn]] void RunChild(const std::function<void(IsolatedOutlet&)>& work, pid_t parent,
                           int report, int bytes) {
    // A child that outlives its parent would hold the document and a window for no one.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    // The toolkit aborts when it cannot start, and that is an answer, not a crash to report:
    // no core file, and no crash handler inherited from the parent.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(SIGABRT, SIG_DFL);
    // The channel's pipes belong to the parent: the child reads and writes nothing of them.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0)
        ::_exit(1);
    posix::CloseHostDescriptors();
    posix::g_report = report;
    ChildOutlet outlet(report, bytes);
    work(outlet);
    ::_exit(0);
}

// The child's end: killed if still there, then reaped (the kernel reaps it itself when the
// process ignores SIGCHLD).
void EndChild(pid_t child, int pidfd) {
    if (pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    else
        ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Reads the report pipe until the child finished, ended, or took too long to show its window.
// The finish message's header and record, or nothing.
struct Report {
    IsolatedEnd end = IsolatedEnd::kNoWindow;
    std::uint64_t passed = kNoBytes;
    std::vector<std::uint8_t> record;
};

Report ReadReport(int report) {
    Report result;
    bool shown = false;
    std::vector<std::uint8_t> incoming;
    const auto deadline = std::chrono::steady_clock::now() + kWindowPatience;
    while (true) {
        int wait = -1;
        if (!shown) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return result;
            wait = static_cast<int>(left.count());
        }
        pollfd entry{report, POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return result;
        if (ready == 0)
            continue;
        std::uint8_t chunk[4096];
        const ssize_t got = ::read(report, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            result.end = shown ? IsolatedEnd::kLost : IsolatedEnd::kNoWindow;
            return result;
        }
        incoming.insert(incoming.end(), chunk, chunk + got);
        while (!incoming.empty() && incoming.front() == kShownMessage) {
            shown = true;
            incoming.erase(incoming.begin());
        }
        if (incoming.empty())
            continue;
        if (incoming.front() != kFinishMessage) {
            result.end = shown ? IsolatedEnd::kLost : IsolatedEnd::kNoWindow;
            return result;
        }
        if (incoming.size() < kFinishHeader)
            continue;
        std::uint32_t size = 0;
        std::memcpy(&result.passed, incoming.data() + 1, sizeof result.passed);
        std::memcpy(&size, incoming.data() + 1 + sizeof result.passed, sizeof size);
        if (incoming.size() < kFinishHeader + size)
            continue;
        result.record.assign(incoming.begin() + kFinishHeader,
                             incoming.begin() + kFinishHeader + size);
        result.end = IsolatedEnd::kFinished;
        return result;
    }
}

// Hands the passed bytes to the receiver straight from the child's file; nothing when they
// cannot be mapped (the receiver then has none).
void DeliverBytes(int bytes, std::uint64_t passed, IsolatedReceiver& receiver) {
    struct stat status {};
    if (::fstat(bytes, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != passed)
        return;
    if (passed == 0) {
        receiver.TakeBytes({});
        return;
    }
    void* mapped = ::mmap(nullptr, passed, PROT_READ, MAP_PRIVATE, bytes, 0);
    if (mapped == MAP_FAILED)
        return;
    receiver.TakeBytes({static_cast<const std::uint8_t*>(mapped), passed});
    ::munmap(mapped, passed);
}

}  // namespace

void posix::ReportWindowShown() {
    static bool reported = false;
    if (g_report < 0 || reported)
        return;
    reported = true;
    WriteAll(g_report, &kShownMessage, 1);
}

IsolatedEnd RunIsolated(const std::function<void(IsolatedOutlet&)>& work,
                        IsolatedReceiver& receiver) {
    if (posix::g_no_window_system)
        return IsolatedEnd::kNoWindow;
    const UniqueFd bytes(::memfd_create("torvelhost-isolated", MFD_CLOEXEC));
    int ends[2];
    if (bytes.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
        return IsolatedEnd::kNoWindow;
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return IsolatedEnd::kNoWindow;
    if (child == 0) {
        read_end.Reset();
        RunChild(work, parent, write_end.get(), bytes.get());
    }
    write_end.Reset();
    const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));

    const Report report = ReadReport(read_end.get());
    EndChild(child, pidfd.get());
    if (report.end != IsolatedEnd::kFinished)
        return report.end;
    if (report.passed != kNoBytes)
        DeliverBytes(bytes.get(), report.passed, receiver);
    receiver.TakeRecord(report.record);
    return IsolatedEnd::kFinished;
}

}  // namespace torvel
