// The fixed reply texts and values that do not depend on the request.
#pragma once

#include "torvelhost_version.h"

namespace torvel {

// The exact reply to a text that is not JSON.
inline constexpr char kParseErrorReply[] = R"({"err_code": 1, "err_msg": "Error parsing JSON" })";
// The reply to a request that names no operation, and to the reference-counting requests.
inline constexpr char kEmptyReply[] = "{}";
// The host's own version, equal to its file version.
inline constexpr char kNativeVersion[] = TORVELHOST_VERSION_TEXT;

}  // namespace torvel
