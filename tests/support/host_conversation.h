// The real executable, spoken to one request at a time, for sessions where a request depends on
// an earlier reply (a challenge to answer), for looking at the running host between requests,
// and for replies that must come before the input ends.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>

namespace torvel::test {

enum class HostMode { kNativeMessaging, kConsole };

class HostConversation {
  public:
    // Starts the host with these variables added to the environment; its standard error goes
    // to `error_file`.
    HostConversation(const std::map<std::string, std::string>& environment,
                     const std::string& error_file, HostMode mode = HostMode::kNativeMessaging);
    HostConversation(const HostConversation&) = delete;
    HostConversation& operator=(const HostConversation&) = delete;
    ~HostConversation();

    // Sends one request (a frame, or a line in console mode) and returns the reply's text;
    // empty if the host ended, or in console mode gave no reply within 30 seconds.
    std::string Ask(std::string_view request);
    // Closes the host's input and returns its exit status.
    int Finish();
    // The running host's process id.
    pid_t pid() const { return pid_; }

  private:
    HostMode mode_;
    pid_t pid_ = -1;
    int to_host_ = -1;
    int from_host_ = -1;
};

}  // namespace torvel::test
