// What the signer's certificate says of itself, for showing to the user, and whether it may be
// offered for signing under a key-usage filter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torvel::signing_control {

struct CertificateFacts {
    std::string subject;  // RFC 2253, characters beyond ASCII kept
    std::string issuer;
    std::string common_name;  // empty when the subject has none
    std::string valid_from;   // YYYY-MM-DD, UTC
    std::string valid_until;
    bool valid_now = false;
};

std::optional<CertificateFacts> FactsOf(std::span<const std::uint8_t> der);

// Key-usage masks in the bit order of X509_get_key_usage (0x80 digital signature, 0x40
// non-repudiation, 0x8000 decipher only). A certificate is offered when its key usage shares
// a bit with one of the masks, or when it has no key-usage extension. No masks offer every
// certificate.
struct CertificateFilter {
    std::vector<std::uint32_t> masks;
    bool Offers(std::span<const std::uint8_t> der) const;
};

}  // namespace torvel::signing_control
