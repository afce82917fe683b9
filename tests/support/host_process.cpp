/*
 * Runs the host or another program to its end under a time limit and gives tests the helpers to
 * prepare its input and judge its output. RunProcess builds the child's environment, feeds the
 * input and collects both output streams in one poll loop; Frame and Unframe translate between
 * texts and the native messaging stream. Expected texts depend on whether the host runs under
 * Wine, which the TORVELHOST_TEST_WINE_HOST variable decides wherever it matters.
 */
#include "tests/support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "protocol/reply_texts.h"
#include "signer/challenge_certificate.h"

extern char** environ;

namespace torvel::test {

std::string HostExecutable() {
    if (const char* wine_host = std::getenv("TORVELHOST_TEST_WINE_HOST"))
        return wine_host;
    return TORVELHOST_EXECUTABLE;
}

bool HostUnderWine() {
    return std::getenv("TORVELHOST_TEST_WINE_HOST") != nullptr;
}

// Outside Wine the caller's POSIX text is the answer and the status is not used. Under Wine the
// text is looked up by status, and a status without an entry throws, so a gap in the table is not
// taken for an empty text.
std::string SystemText(std::uint32_t status, std::string_view posix_text) {
    if (!HostUnderWine())
        return std::string(posix_text);
    // One line per status: eight hexadecimal digits, a space, the text's UTF-8 bytes in
    // hexadecimal.
    const char* table = std::getenv("TORVELHOST_TEST_STATUS_TEXTS");
    // Without a table the stream is empty, so the lookup falls through to the exception.
    std::istringstream lines(table ? ReadFile(table) : std::string());
    // Extracting the key leaves the separating space at the front of `bytes`, so the digits start
    // at index 1. The line "00000005 4f6b" gives the key 5 and the text "Ok".
    for (std::string key, bytes; lines >> key && std::getline(lines, bytes);) {
        if (std::stoul(key, nullptr, 16) != status)
            continue;
        std::string text;
        for (std::size_t i = 1; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16)));
        return text;
    }
    throw std::runtime_error("no system text listed for status " + std::to_string(status));
}

std::string ExpectedStandardError() {
    return ChallengeCertificateIsForDevelopment() ? ConsoleLines(kDevelopmentCertificateWarning)
                                                  : std::string();
}

// Under Wine each newline is expected as a carriage return and a newline: "a\nb\n" becomes
// "a\r\nb\r\n".
std::string ConsoleLines(std::string_view lines) {
    if (!HostUnderWine())
        return std::string(lines);
    std::string out;
    for (const char c : lines) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Removals come before additions, so a name given in both lists ends up set. The map keeps one
// entry for each name, which lets an added value replace the inherited one.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos)
            continue;
        env[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
    }
    for (const auto& name : options.unset)
        env.erase(name);
    for (const auto& [name, value] : options.environment)
        env[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : env)
        result.push_back(name + "=" + value);
    return result;
}

ProcessResult RunProcess(const std::string& program, std::string_view input,
                         const ProcessOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // The close-on-exec flag keeps the original pipe ends out of the started program. The
    // duplicates on 0, 1 and 2 do not carry the flag and survive.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) ||
        ::pipe2(err_pipe, O_CLOEXEC)) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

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

    // Taken before the spawn, so that the start of the program counts towards both the timeout and
    // the elapsed time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawn_error =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // posix_spawn returns the error number itself, so strerror is given this value and not errno.
    if (spawn_error) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawn_error));
    }

    // A test that writes into a dead reader sees EPIPE rather than a signal.
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    // The write end was made non-blocking because a child may stop reading until its output is
    // drained. A blocking write of a large input would then leave both sides waiting for each
    // other.
    int in_fd = in_pipe[1];
    std::size_t written = 0;
    // The loop below polls the input only while bytes remain, so an empty input has to be closed
    // here for the child to see its end.
    if (input.empty() && options.close_input) {
        ::close(in_fd);
        in_fd = -1;
    }

    ProcessResult result;
    bool out_open = true, err_open = true;
    if (options.close_output) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
        out_open = false;
    }
    const auto deadline = start + options.timeout;
    char chunk[65536];
    // The loop runs until both output streams end, not until the input is used up or the child
    // exits. A descendant that still holds one of the streams keeps it going as well, up to the
    // deadline.
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        // An index of -1 marks a stream left out of this round's poll, as the positions in `fds`
        // shift with what is still open.
        int out_index = -1, err_index = -1, in_index = -1;
        if (out_open)
            fds[out_index = n++] = {out_pipe[0], POLLIN, 0};
        if (err_open)
            fds[err_index = n++] = {err_pipe[0], POLLIN, 0};
        if (in_fd >= 0 && written < input.size())
            fds[in_index = n++] = {in_fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // After the kill the loop is left at once, and the wait further down cannot hang on a
        // child that ignores its closed input.
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // An interrupted poll starts a new round, which works out the remaining time afresh.
        if (::poll(fds, n, static_cast<int>(left.count())) < 0)
            continue;
        if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
            if (w > 0)
                written += static_cast<std::size_t>(w);
            // If the child has closed its input, the write fails and the rest is counted as
            // written. Otherwise the broken pipe would be reported in each round and the loop
            // would spin. A full pipe (EAGAIN) is simply tried again.
            if (w < 0 && errno != EAGAIN)
                written = input.size();
            if (written == input.size() && options.close_input) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
        for (auto [index, fd, open, sink] :
             {std::tuple{out_index, out_pipe[0], &out_open, &result.out},
              std::tuple{err_index, err_pipe[0], &err_open, &result.err}}) {
            // A hang-up still leads to a read, because data may remain in the pipe. Only a read of
            // 0 bytes, or an error other than an interruption, marks the stream as ended.
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t r = ::read(fd, chunk, sizeof chunk);
            if (r > 0) {
                sink->append(chunk, static_cast<std::size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                *open = false;
            }
        }
    }
    // This must come before the wait: when the caller asked to keep the input open, the child may
    // be waiting for its end before it exits.
    if (in_fd >= 0)
        ::close(in_fd);
    if (out_pipe[0] >= 0)
        ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // The status is read as a signed byte, so an exit code of 255 is reported as -1. INT_MIN lies
    // outside that range and marks a timeout or an end by a signal.
    if (!result.timed_out && WIFEXITED(wait_status)) {
        result.status = static_cast<signed char>(WEXITSTATUS(wait_status));
    } else {
        result.status = INT_MIN;
    }
    return result;
}

std::string NativeVersionReply(std::int32_t generation) {
    return R"({"replNativeVersion":{"generation":)" + std::to_string(generation) +
           R"(,"version":")" + kNativeVersion + R"("}})";
}

// The four length bytes are in the machine's own order: on a little-endian one "abc" becomes 03 00
// 00 00 61 62 63.
std::string Frame(std::string_view text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    std::string frame(4, '\0');
    std::memcpy(frame.data(), &length, 4);
    frame.append(text);
    return frame;
}

std::vector<std::string> Unframe(std::string_view stream, std::string* rest) {
    std::vector<std::string> frames;
    while (stream.size() >= 4) {
        std::uint32_t length;
        std::memcpy(&length, stream.data(), 4);
        // The loop condition guarantees four bytes, so the subtraction cannot wrap, and a huge
        // announced length is caught before it is added to 4. An incomplete frame stays in the
        // stream and is handed back through `rest`.
        if (stream.size() - 4 < length)
            break;
        frames.emplace_back(stream.substr(4, length));
        stream.remove_prefix(4 + length);
    }
    if (rest)
        *rest = std::string(stream);
    return frames;
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "torvelhost-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real path only after the call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is reported there instead of thrown, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace torvel::test
