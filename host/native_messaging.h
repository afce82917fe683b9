// Native messaging: requests and replies framed by a 4-byte length in host byte order.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/serve_request.h"

namespace torvel {

// Requests may hold at most this many bytes of text; replies are not limited.
inline constexpr std::uint32_t kMaxRequestBytes = 1048576;

// Serves requests until the input ends (exit status 0) or the framing breaks (-1): a length
// field cut short, a length over the limit, or a failed read. Once the input has ended the loop
// pauses `idle_pause` before it returns.
int RunNativeMessaging(std::FILE* in, std::FILE* out, const ServeRequest& serve,
                       std::chrono::milliseconds idle_pause = std::chrono::milliseconds(100));

// Writes framed replies. After a write fails the channel's framing is lost, so every later
// reply is dropped rather than written out of step.
class FrameWriter {
  public:
    explicit FrameWriter(std::FILE* out) : out_(out) {}
    void Write(std::string_view reply);

  private:
    std::FILE* out_;
    bool failed_ = false;
};

}  // namespace torvel
