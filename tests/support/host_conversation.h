// The real executable in native-messaging mode, spoken to one request at a time, for
// sessions where a request depends on an earlier reply (a challenge to answer) and for looking
// at the running host between requests.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>

namespace torvel::test {

class HostConversation {
  public:
    // Starts the host with these variables added to the environment; its standard error goes
    // to `error_file`.
    HostConversation(const std::map<std::string, std::string>& environment,
                     const std::string& error_file);
    HostConversation(const HostConversation&) = delete;
    HostConversation& operator=(const HostConversation&) = delete;
    ~HostConversation();

    // Sends one framed request and returns the reply's text; empty if the host ended.
    std::string Ask(std::string_view request);
    // Closes the host's input and returns its exit status.
    int Finish();
    // The running host's process id.
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int to_host_ = -1;
    int from_host_ = -1;
};

}  // namespace torvel::test
