/*
 * Starts the host with pipes on its standard input and output and exchanges one request and one
 * reply at a time over them. The constructor spawns the process, Ask writes a request and blocks
 * for its answer, and Finish closes the input, waits for the exit and marks the object as done
 * through pid_. The mode chosen at the start decides both the host's arguments and whether
 * messages are lines or length-prefixed frames.
 */
#include "tests/support/host_conversation.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

// How long a console reply may take before the host counts as holding it back.
constexpr int kConsoleReplyTimeoutMs = 30000;
// A framed reply may wait for a dialog and its user.
constexpr int kNoTimeout = -1;

// The timeout applies to each wait for more data, not to the whole read. A timeout, a failed poll,
// the end of the stream and a read error all give false, and bytes already read are then lost to
// the caller.
bool ReadExactly(int fd, char* out, std::size_t size, int timeout_ms = kNoTimeout) {
    while (size > 0) {
        pollfd ready{.fd = fd, .events = POLLIN};
        if (::poll(&ready, 1, timeout_ms) != 1)
            return false;
        const ssize_t n = ::read(fd, out, size);
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

HostConversation::HostConversation(const std::map<std::string, std::string>& environment,
                                   const std::string& error_file, HostMode mode)
    : mode_(mode) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The child closes the original pipe ends once they are duplicated onto 0 and 1. If it kept
    // in[1], it would hold its own input open and never see it end.
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<std::string> entries = BuildEnvironment({.environment = environment});
    std::vector<char*> envp;
    // The pointers lead into the strings of `entries`, which must stay unchanged until the spawn.
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string program = HostExecutable();
    std::string origin = "chrome-extension://test/";
    // In console mode the first null ends the list, so the host gets no argument. Otherwise it
    // gets an origin, as a browser passes to a native messaging host.
    char* argv[] = {const_cast<char*>(program.c_str()),
                    mode == HostMode::kConsole ? nullptr : origin.data(), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_host_ = in[1];
    from_host_ = out[0];
    if (rc != 0)
        throw std::runtime_error("cannot start the host");
}

HostConversation::~HostConversation() {
    Finish();
}

std::string HostConversation::Ask(std::string_view request) {
    if (mode_ == HostMode::kConsole) {
        const std::string line = std::string(request) + "\n";
        if (::write(to_host_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        std::string reply;
        // Reading byte by byte takes nothing beyond the newline, so later output stays in the pipe
        // for the next call.
        for (char c = 0; ReadExactly(from_host_, &c, 1, kConsoleReplyTimeoutMs);) {
            if (c == '\n')
                return reply;
            reply += c;
        }
        return {};
    }
    const std::string frame = Frame(request);
    if (::write(to_host_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
        return {};
    }
    // The length prefix is in the machine's own byte order, as native messaging defines it, so it
    // is read straight into the integer.
    std::uint32_t length = 0;
    if (!ReadExactly(from_host_, reinterpret_cast<char*>(&length), sizeof length))
        return {};
    std::string reply(length, '\0');
    if (!ReadExactly(from_host_, reply.data(), length))
        return {};
    return reply;
}

// The input is closed first because its end is what tells the host to stop. The output stays open
// until the host has exited, so its last writes still have a reader. A second call, such as the
// destructor's after an explicit one, returns -1 at once, as does a host ended by a signal.
int HostConversation::Finish() {
    if (pid_ < 0)
        return -1;
    ::close(to_host_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(from_host_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace torvel::test
