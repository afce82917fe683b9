/*
 * Starts a program on two pipes and keeps it running, so that a test can exchange messages with it
 * in turn. Write pushes raw bytes into its standard input and ReadFrame takes length-prefixed
 * replies off its standard output, while its standard error stays the test's own. Finish ends the
 * exchange, and the destructor calls it too.
 */
#include "tests/support/live_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace torvel::test {
namespace {

// A pipe may hand over fewer bytes than asked for, so this loops until all are in; end of stream
// or an error partway gives false.
bool ReadExact(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

LiveProcess::LiveProcess(const std::string& program, const ProcessOptions& options) {
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would hide
    // the end of input from it. The dup2 copies on 0 and 1 stay open.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);

    std::vector<std::string> args{program};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_strings = BuildEnvironment(options);
    std::vector<char*> envp;
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int error =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
    if (error) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    ::signal(SIGPIPE, SIG_IGN);
}

LiveProcess::~LiveProcess() {
    Finish();
}

// The constructor ignores SIGPIPE, so a program that has gone shows up here as a failed write and
// an exception.
void LiveProcess::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(in_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw std::runtime_error("writing to the program failed");
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

std::optional<std::string> LiveProcess::ReadFrame() {
    std::uint32_t length;
    if (!ReadExact(out_, reinterpret_cast<char*>(&length), sizeof length))
        return std::nullopt;
    std::string text(length, '\0');
    if (!ReadExact(out_, text.data(), length))
        return std::nullopt;
    return text;
}

int LiveProcess::Finish() {
    if (in_ >= 0)
        ::close(in_);
    // Clearing the members makes the destructor's call after an explicit Finish close and wait for
    // nothing.
    in_ = -1;
    int status = 0;
    if (pid_ > 0) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (out_ >= 0)
        ::close(out_);
    out_ = -1;
    // The cast sign-extends the low byte: exit status 255 comes back as -1, and 3 as 3.
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1;
}

}  // namespace torvel::test
