// A signature time-stamp: the request to a time-stamping authority and the checks on its reply.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "components/longterm/error.h"
#include "components/longterm/fetch.h"
#include "components/longterm/trust.h"

namespace torvel::longterm {

inline constexpr char kTimeStampQueryType[] = "application/timestamp-query";

// Asks each authority in turn for a token over the SHA-256 of `signature_value` (with a fresh
// nonce, asking for the authority's certificate) and returns the first that passes
// CheckTimeStampReply: the token's DER ContentInfo. An authority whose token leaves out the
// issuers of its certificate has them fetched from where its certificate names them. When none
// passes, the error of the last.
Result<Bytes> RequestTimeStamp(std::span<const std::string> authorities,
                               std::span<const std::uint8_t> signature_value, const Trust& trust,
                               const FetchLimits& limits);

// Checks a DER TimeStampResp: status granted, SHA-256 imprint of `signature_value`, the nonce
// (big-endian, as sent), the token's signature, its signer's chain to `trust` (through the
// certificates the token carries and `intermediates`, DER) and its critical timeStamping
// extended key usage. Returns the token.
Result<Bytes> CheckTimeStampReply(std::span<const std::uint8_t> reply_der,
                                  std::span<const std::uint8_t> signature_value,
                                  std::span<const std::uint8_t> nonce, const Trust& trust,
                                  std::span<const Bytes> intermediates = {});

// The certificates a token carries (DER), to be handed to CollectValidationData; the first is
// the one that signed it. Empty when the token does not parse.
std::vector<Bytes> TimeStampCertificates(std::span<const std::uint8_t> token_der);

}  // namespace torvel::longterm
