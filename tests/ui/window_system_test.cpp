// The real executable against a window system that fails it: a display that never answers, an
// X server that goes away during a dialog or between two, a parent that ignores SIGCHLD, and a
// host killed while its dialog starts. The host answers every time and its session goes on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_conversation.h"
#include "tests/support/host_process.h"
#include "tests/support/process_memory.h"
#include "tests/support/x_server.h"

namespace torvel::test {
namespace {

using std::chrono::seconds;

const std::string kComponents = TORVEL_TEST_COMPONENTS_DIR;
constexpr char kXdotool[] = "/usr/bin/xdotool";
// How long the host may take to give up on a window that does not appear, with room for a
// loaded machine.
constexpr auto kNotShownWithin = seconds(60);

const std::string kAppend = R"({"reqAppendBuffer":{"generation":1,"data":"aGVsbG8="}})";
const std::string kSign = R"({"reqInteractiveSign":{"generation":5}})";
const std::string kRead = R"({"reqReadBuffer":{"generation":7,"offset":0,"size":100}})";
const std::string kAppended = R"({"replAppendBuffer":{"generation":1}})";
const std::string kSigned = R"({"replInteractiveSign":{"generation":5}})";
const std::string kNotShown =
    R"({"generation":5,"err_code":2,"err_msg":"The signing dialog could not be shown"})";
const std::string kEnded =
    R"({"generation":5,"err_code":2,"err_msg":"The signing dialog ended unexpectedly"})";
const std::string kReadHello = R"({"replReadBuffer":{"generation":7,"data":"aGVsbG8="}})";
const std::string kReadSigned = R"({"replReadBuffer":{"generation":7,"data":"c2lnbmVkOmhlbGxv"}})";

// The host's environment: the test components, the dialog on `display` through X.
std::map<std::string, std::string> DialogEnvironment(const std::string& display,
                                                     const std::string& key) {
    std::map<std::string, std::string> environment = {{"TORVELHOST_COMPONENT_PATH", kComponents},
                                                      {"QT_QPA_PLATFORM", "xcb"},
                                                      {"DISPLAY", display},
                                                      {"XAUTHORITY", "/nonexistent"}};
    if (!key.empty())
        environment["TORVELHOST_TEST_CONTROL_KEY"] = key;
    return environment;
}

// A loopback X display whose port takes connections and never answers them.
class SilentDisplay {
  public:
    SilentDisplay() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 150; number < 900 && display_.empty(); ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(socket_, 16) == 0) {
                display_ = "127.0.0.1:" + std::to_string(number);
            }
        }
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
    ~SilentDisplay() { ::close(socket_); }
    const std::string& display() const { return display_; }

  private:
    int socket_ = -1;
    std::string display_;
};

TEST(WindowSystem, DisplayThatNeverAnswersGetsAnAnswer) {
    const SilentDisplay silent;
    ASSERT_FALSE(silent.display().empty());
    const ProcessResult result =
        RunHost(Frame(kAppend) + Frame(kSign) + Frame(kRead),
                {.arguments = {"chrome-extension://test/"},
                 .environment = DialogEnvironment(silent.display(), "Return"),
                 .unset = {"WAYLAND_DISPLAY"},
                 .timeout = kNotShownWithin});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(Unframe(result.out), (std::vector<std::string>{kAppended, kNotShown, kReadHello}))
        << result.err;
}

// The dialog's process holds the document and a window: it does not outlive the host.
TEST(WindowSystem, DialogProcessEndsWithTheHost) {
    const SilentDisplay silent;
    ASSERT_FALSE(silent.display().empty());
    TempDir folder;
    HostConversation host(DialogEnvironment(silent.display(), "Return"), folder.File("stderr"));
    ASSERT_EQ(host.Ask(kAppend), kAppended);
    auto reply = std::async(std::launch::async, [&host] { return host.Ask(kSign); });
    std::vector<pid_t> children;
    for (int tries = 0; tries < 100 && children.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        children = ChildProcesses(host.pid());
    }
    // Nor does it hold the host's lock file.
    for (const pid_t child : children) {
        for (const std::string& file : OpenFiles(child))
            EXPECT_FALSE(file.ends_with(".lock")) << file;
    }
    ::kill(host.pid(), SIGKILL);
    EXPECT_EQ(reply.get(), "");
    ASSERT_EQ(children.size(), 1u) << "the dialog has no process of its own";
    bool ended = false;
    for (int tries = 0; tries < 100 && !ended; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = ProcessEnded(children[0]);
    }
    EXPECT_TRUE(ended) << "the dialog's process " << children[0] << " outlived the host";
}

class WindowSystemOnXServer : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = XServer::Start();
        if (!server_)
            GTEST_SKIP() << "Xvfb cannot start here";
    }

    std::unique_ptr<HostConversation> StartHost(const std::string& key) {
        return std::make_unique<HostConversation>(DialogEnvironment(server_->display(), key),
                                                  folder_.File("stderr"));
    }

    std::unique_ptr<XServer> server_;
    TempDir folder_;
};

TEST_F(WindowSystemOnXServer, ServerGoneBetweenTwoDialogs) {
    auto host = StartHost("Return");
    ASSERT_EQ(host->Ask(kAppend), kAppended);
    ASSERT_EQ(host->Ask(kSign), kSigned) << ReadFile(folder_.File("stderr"));
    server_.reset();
    EXPECT_EQ(host->Ask(kSign), kNotShown);
    EXPECT_EQ(host->Ask(kRead), kReadSigned);
    EXPECT_EQ(host->Finish(), 0);
}

TEST_F(WindowSystemOnXServer, ServerGoneWhileTheDialogIsOpen) {
    if (::access(kXdotool, X_OK) != 0)
        GTEST_SKIP() << "xdotool is missing here";
    // No key: the dialog stays open until the server goes.
    auto host = StartHost("");
    ASSERT_EQ(host->Ask(kAppend), kAppended);
    auto reply = std::async(std::launch::async, [&host] { return host->Ask(kSign); });
    const ProcessResult found =
        RunProcess(kXdotool, "",
                   {.arguments = {"search", "--sync", "--onlyvisible", "--name", "^Brellin$"},
                    .environment = {{"DISPLAY", server_->display()}},
                    .timeout = kNotShownWithin});
    server_.reset();
    ASSERT_FALSE(found.out.empty()) << "the dialog did not appear";
    EXPECT_EQ(reply.get(), kEnded);
    EXPECT_EQ(host->Ask(kRead), kReadHello);
    EXPECT_EQ(host->Finish(), 0);
}

// A parent may start the host with SIGCHLD ignored, so that the kernel reaps its children.
TEST_F(WindowSystemOnXServer, ParentIgnoringChildExits) {
    const ProcessOptions options{.arguments = {"-c",
                                               "import os, signal, sys\n"
                                               "signal.signal(signal.SIGCHLD, signal.SIG_IGN)\n"
                                               "os.execv(sys.argv[1], sys.argv[1:])",
                                               HostExecutable(), "chrome-extension://test/"},
                                 .environment = DialogEnvironment(server_->display(), "Return"),
                                 .unset = {"WAYLAND_DISPLAY"},
                                 .timeout = kNotShownWithin};
    const ProcessResult result =
        RunProcess("/usr/bin/python3", Frame(kAppend) + Frame(kSign) + Frame(kRead), options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(Unframe(result.out), (std::vector<std::string>{kAppended, kSigned, kReadSigned}))
        << result.err;
}

}  // namespace
}  // namespace torvel::test
