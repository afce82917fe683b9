#include "platform/posix/qt/display.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace torvel::posix {
namespace {

// How long the trial start may take before it counts as failed.
constexpr auto kTrialTimeout = std::chrono::seconds(20);
constexpr auto kTrialPoll = std::chrono::milliseconds(10);

// A connection to the X server that DISPLAY names, with the user's authorization, held while
// the object lives. An X server resets when its last client leaves; holding a client keeps the
// server that the trial start saw for Qt's own connection.
class XServerHold {
  public:
    XServerHold() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        connection_ = ::xcb_connect(nullptr, nullptr);
        if (::xcb_connection_has_error(connection_)) {
            ::xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }
    XServerHold(const XServerHold&) = delete;
    XServerHold& operator=(const XServerHold&) = delete;
    ~XServerHold() {
        if (connection_)
            ::xcb_disconnect(connection_);
    }

  private:
    xcb_connection_t* connection_ = nullptr;
};

// Whether the application object can be made here: made in a child process, which ends at once
// either way. Whatever fails (no server, a refused authorization, a missing or broken platform
// plugin, a server that hangs) ends the child rather than the caller.
bool PlatformStarts(int& argc, char** argv) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Qt aborts when it cannot start, and that is the answer: a crash handler inherited
        // from the host's process (a fuzzer's, say) must not report it as the host's crash.
        ::signal(SIGABRT, SIG_DFL);
        new QApplication(argc, argv);
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + kTrialTimeout;
    while (true) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(kTrialPoll);
    }
}

}  // namespace

QApplication* StartApplication(int& argc, char** argv) {
    const XServerHold hold;
    if (!PlatformStarts(argc, argv))
        return nullptr;
    return new QApplication(argc, argv);
}

}  // namespace torvel::posix
