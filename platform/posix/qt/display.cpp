#include "platform/posix/qt/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace torvel::posix {
namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

bool CanConnect(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return connected;
}

// A local X server (":N" or "unix:N", screen optional) must accept on its socket; a server on
// another host is taken on trust.
bool XServerReachable(std::string_view display) {
    const auto colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty())
        return false;
    const std::string socket = "/tmp/.X11-unix/X" + std::string(number);
    return CanConnect(socket, true) || CanConnect(socket, false);
}

}  // namespace

bool DisplayAvailable() {
    const std::string_view platform = Environment("QT_QPA_PLATFORM");
    const std::string_view x_display = Environment("DISPLAY");
    const std::string_view wayland_display = Environment("WAYLAND_DISPLAY");
    if (platform.empty())
        return !wayland_display.empty() || XServerReachable(x_display);
    if (platform.starts_with("xcb"))
        return XServerReachable(x_display);
    if (platform.starts_with("wayland"))
        return !wayland_display.empty();
    // Platforms that draw into memory or a device of their own.
    return true;
}

}  // namespace torvel::posix
