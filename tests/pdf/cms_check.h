// Checks of a signed document the way a recipient makes them: `openssl cms -verify` with the
// signer's certificate as the trust anchor, and a look at the signed attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torvel::test {

struct CmsCheck {
    bool verified = false;
    // The content OpenSSL hands out after verifying.
    std::vector<std::uint8_t> content;
    std::string output;  // OpenSSL's messages, for failures
};

// Verifies the DER CMS against the DER certificate; a detached signature is checked over
// `detached_content`.
CmsCheck VerifyCms(std::span<const std::uint8_t> cms, std::span<const std::uint8_t> certificate,
                   std::optional<std::span<const std::uint8_t>> detached_content = std::nullopt);

// Whether the CMS holds its content, and its one signer has a signing-time attribute, or a
// signing-certificate-v2 attribute that names the certificate the CMS carries.
bool HoldsContent(std::span<const std::uint8_t> cms);
bool HasSigningTime(std::span<const std::uint8_t> cms);
bool HasSigningCertificateV2(std::span<const std::uint8_t> cms);

}  // namespace torvel::test
