// An X server in memory (Xvfb) of the test's own, on the first free display, for dialogs shown
// as a person would see them.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace torvel::test {

class XServer {
  public:
    // Starts the server with these arguments added to its own; null when Xvfb cannot start.
    static std::unique_ptr<XServer> Start(const std::vector<std::string>& arguments = {});
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // The display's name, ":N".
    const std::string& display() const { return display_; }

  private:
    explicit XServer(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    std::string display_;
};

// An authority file that gives every display the cookie `cookie` (16 bytes): for the server,
// the one cookie it lets in; for a client (XAUTHORITY), the cookie it shows.
void WriteXAuthority(const std::string& path, const std::string& cookie);

}  // namespace torvel::test
