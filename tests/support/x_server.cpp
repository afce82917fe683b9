#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/host_process.h"

extern char** environ;

namespace torvel::test {
namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";
// How long the server may take to name its display.
constexpr int kStartTimeoutMs = 10000;

}  // namespace

std::unique_ptr<XServer> XServer::Start(const std::vector<std::string>& extra) {
    if (::access(kXvfb, X_OK) != 0)
        return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    // The display number arrives on the pipe, which the server gets as descriptor 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = {kXvfb, "-displayfd",   "3",         "-screen",
                                          "0",   "1280x1024x24", "-nolisten", "tcp"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kXvfb, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    auto server = std::unique_ptr<XServer>(new XServer(spawned == 0 ? pid : -1));
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (spawned == 0 && ::poll(&wait, 1, kStartTimeoutMs) == 1 && ::read(fds[0], &c, 1) == 1 &&
           c != '\n') {
        number += c;
    }
    ::close(fds[0]);
    if (number.empty())
        return nullptr;
    server->display_ = ":" + number;
    return server;
}

XServer::~XServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

void WriteXAuthority(const std::string& path, const std::string& cookie) {
    // One entry: family, address, display number, method name and data, each length-prefixed
    // big-endian; the wild family with an empty address and number stands for every display.
    auto field = [](std::string text) {
        return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size())} +
               text;
    };
    WriteFile(path, std::string("\xff\xff", 2) + field("") + field("") +
                        field("MIT-MAGIC-COOKIE-1") + field(cookie));
}

}  // namespace torvel::test
