// A program kept running over real pipes, so that a test can look at the running process
// between requests.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/host_process.h"

namespace torvel::test {

class LiveProcess {
  public:
    LiveProcess(const std::string& program, const ProcessOptions& options);
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;
    // Closes the program's input and waits for it to end.
    ~LiveProcess();

    pid_t pid() const { return pid_; }
    void Write(std::string_view bytes);
    // The next native-messaging frame, or none when the output ended.
    std::optional<std::string> ReadFrame();
    // Closes the program's input and returns its exit status (-1 when killed by a signal).
    int Finish();

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

}  // namespace torvel::test
