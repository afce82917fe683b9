// Console line mode: one request per input line, one reply per output line.
#pragma once

#include <cstddef>
#include <cstdio>

#include "host/serve_request.h"

namespace torvel {

// Lines longer than this less one byte are read, and answered, in pieces.
inline constexpr std::size_t kConsoleLineBuffer = 524288;

int RunConsoleMode(std::FILE* in, std::FILE* out, const ServeRequest& serve);

}  // namespace torvel
