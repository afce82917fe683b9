// reqInteractiveSign through the real executable on an X server in memory, used as a person
// would: the PIN typed, Enter to sign, Enter for OK; or Escape to give up. Keys are real X
// input events. Skipped when Xvfb cannot start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "components/digest/settings.h"
#include "tests/digest/test_tokens.h"
#include "tests/signing_control/cms_check.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

extern char** environ;

namespace torvel::test {
namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";
constexpr char kXdotool[] = "/usr/bin/xdotool";

// An X server of its own, on the first free display.
class XServer {
  public:
    static std::unique_ptr<XServer> Start() {
        if (::access(kXvfb, X_OK) != 0 || ::access(kXdotool, X_OK) != 0)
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
        while (spawned == 0 && ::poll(&wait, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 &&
               c != '\n') {
            number += c;
        }
        ::close(fds[0]);
        if (number.empty())
            return nullptr;
        server->display = ":" + number;
        return server;
    }

    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string display;

  private:
    explicit XServer(pid_t pid) : pid_(pid) {}
    pid_t pid_;
};

struct Session {
    std::vector<std::string> replies;
    std::string errors;
    bool timed_out = false;
    int status = 0;
};

class KeyboardSigning : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = XServer::Start();
        if (!server_)
            GTEST_SKIP() << "Xvfb cannot start here";
        Tokens();
        config_env_.emplace("XDG_CONFIG_HOME", config_home_.path());
        ASSERT_EQ(digest::SaveSettings({Tokens().module, kRsaToken}), "");
    }

    ProcessResult Xdotool(std::vector<std::string> arguments) {
        return RunProcess(kXdotool, "",
                          {.arguments = std::move(arguments),
                           .environment = {{"DISPLAY", server_->display}},
                           .timeout = std::chrono::seconds(20)});
    }

    // Runs the host over `requests` while the user waits for the dialog, gives it the input
    // focus as a window manager would, types `pin` and then presses `key` every half second
    // until the host has finished.
    Session Run(const std::vector<std::string>& requests, const std::string& pin,
                const std::string& key) {
        std::atomic<bool> finished{false};
        std::thread user([&] {
            const ProcessResult found =
                Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Brellin$"});
            const std::string window = found.out.substr(0, found.out.find('\n'));
            if (window.empty())
                return;
            Xdotool({"windowfocus", "--sync", window});
            if (!pin.empty()) {
                Xdotool({"type", "--delay", "40", pin});
                Xdotool({"key", "Return"});
            }
            while (!finished) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (!finished)
                    Xdotool({"key", key});
            }
        });
        std::string input;
        for (const std::string& request : requests)
            input += Frame(request);
        const ProcessResult result =
            RunHost(input, {.arguments = {"chrome-extension://test/"},
                            .environment = {{"DISPLAY", server_->display},
                                            {"QT_QPA_PLATFORM", "xcb"},
                                            {"TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR},
                                            {"XDG_CONFIG_HOME", config_home_.path()},
                                            {"SOFTHSM2_CONF", Tokens().softhsm_conf}},
                            .unset = {"WAYLAND_DISPLAY"},
                            .timeout = std::chrono::seconds(60)});
        finished = true;
        user.join();
        return {Unframe(result.out), result.err, result.timed_out, result.status};
    }

    std::unique_ptr<XServer> server_;
    TempDir config_home_;
    std::optional<EnvGuard> config_env_;
};

std::string Append(const Bytes& document) {
    return R"({"reqAppendBuffer":{"generation":1,"data":")" + EncodeBase64(document) + "\"}}";
}
const std::string kSign = R"({"reqInteractiveSign":{"generation":5}})";
const std::string kSize = R"({"reqBufferSize":{"generation":6}})";
const std::string kRead = R"({"reqReadBuffer":{"generation":7,"offset":0,"size":1000000}})";

// The base64 data of a replReadBuffer reply.
Bytes DataOf(const std::string& reply) {
    const std::string start = R"("data":")";
    const auto from = reply.find(start);
    if (from == std::string::npos)
        return {};
    const auto begin = from + start.size();
    return DecodeBase64(reply.substr(begin, reply.find('"', begin) - begin));
}

TEST_F(KeyboardSigning, PinEnterAndEnterSign) {
    const std::string text = "Order 42: one signing control.\n";
    const Bytes document(text.begin(), text.end());
    const Session session = Run({Append(document), kSign, kSize, kRead}, "1234", "Return");
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.replies.size(), 4u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"replInteractiveSign":{"generation":5}})");
    const Bytes cms = DataOf(session.replies[3]);
    EXPECT_EQ(session.replies[2],
              R"({"replBufferSize":{"generation":6,"size":)" + std::to_string(cms.size()) + "}}");
    const CmsCheck check = VerifyCms(cms, Tokens().rsa_certificate);
    EXPECT_TRUE(check.verified) << check.output;
    EXPECT_EQ(check.content, document);
}

TEST_F(KeyboardSigning, EscapeCancelsAndKeepsTheBuffer) {
    const Bytes document = {'%', 'P', 'D', 'F', '-', '1', '.', '4', 0x00, 0xFF};
    const Session session = Run({Append(document), kSign, kRead}, "", "Escape");
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.replies.size(), 3u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"generation":5,"err_code":8,"err_msg":"User cancelled"})");
    EXPECT_EQ(DataOf(session.replies[2]), document);
}

}  // namespace
}  // namespace torvel::test
