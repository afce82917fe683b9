// HTTP exchanges with a time-stamping authority, an OCSP responder or a certificate or CRL
// location, under caps on time and size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "components/longterm/error.h"

namespace torvel::longterm {

struct FetchLimits {
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds total_timeout{15000};
    std::size_t max_bytes = 1024 * 1024;
};

// Checks that `url` is an http or https URL with a host; kBadSetting otherwise.
Result<bool> CheckUrl(std::string_view url);

// POSTs `body` with the given content type and returns the reply's body. Only http and https;
// HTTPS verifies the peer and its host name against the system's certificate authorities; no
// redirect is followed; no cookie, user name or other header than the content type is sent; a
// reply larger than `limits.max_bytes` is cut off with kTooLarge; any status but 200 is
// kUnreachable.
Result<Bytes> HttpPost(std::string_view url, std::string_view content_type,
                       std::span<const std::uint8_t> body, const FetchLimits& limits);

// GETs `url` under the same rules.
Result<Bytes> HttpGet(std::string_view url, const FetchLimits& limits);

}  // namespace torvel::longterm
