/*
 * Runs a program with pipes on its standard input and output, exchanges length-prefixed frames
 * with it and reads its memory and processor time from /proc. The constructor starts the process
 * and keeps the parent's pipe ends; closing the input tells the child to finish, and Wait reaps
 * it. Both figures are looked up by process id, which Wait clears, so they must be read before it.
 * A failed write throws, while a failed or ended read returns false.
 */
#include "bench/support/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace torvel::bench {

Child::Child(const std::vector<std::string>& argv) {
    ::signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
    // input open and never see it end. The copies made on 0 and 1 below do not carry the flag.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int error = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
    // posix_spawnp returns the error number itself rather than setting errno.
    if (error)
        throw std::runtime_error(std::string("spawn: ") + std::strerror(error));
}

// Both pipes are closed before the wait, so a child blocked on reading sees the end of its input
// and one blocked on writing gets an error, instead of holding up the wait.
Child::~Child() {
    CloseInput();
    if (out_ >= 0)
        ::close(out_);
    Wait();
}

void Child::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("write to child failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool Child::ReadExact(char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(out_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The length is four bytes in native order. False means the output ended, whether between frames
// or inside one, so the text is then not to be used.
bool Child::ReadFrame(std::string* text) {
    std::uint32_t length;
    if (!ReadExact(reinterpret_cast<char*>(&length), sizeof length))
        return false;
    text->resize(length);
    return ReadExact(text->data(), length);
}

void Child::CloseInput() {
    if (in_ >= 0)
        ::close(in_);
    // Makes a second call do nothing; the old number may by then belong to another open file.
    in_ = -1;
}

long Child::PeakRssKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmHWM: 5120 kB" gives 5120, as strtol skips the blanks and stops at the
        // unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

double Child::CpuSeconds() const {
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    double nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds / 1e9;
}

void Child::Wait() {
    if (pid_ <= 0)
        return;
    CloseInput();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// The text "{}" becomes six bytes: the length 2 in four bytes, then the two characters.
std::string Frame(std::string_view text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
    frame.append(text);
    return frame;
}

std::string HostExecutable() {
    return TORVELHOST_EXECUTABLE;
}

}  // namespace torvel::bench
