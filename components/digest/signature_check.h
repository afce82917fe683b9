// Checking a signature over a SHA-256 digest against a certificate's public key.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace torvel::digest {

struct SignatureCheck {
    bool valid = false;
    // Set when the check could not be made at all (unreadable certificate, key type that is
    // neither RSA nor EC); `valid` is then false.
    std::string error;
};

// RSA: PKCS#1 v1.5 over the SHA-256 DigestInfo. EC: ECDSA, the signature as DER or as raw
// r||s. A signature of the wrong form or length is simply not valid.
SignatureCheck CheckSha256Signature(std::span<const std::uint8_t> certificate,
                                    std::span<const std::uint8_t> digest,
                                    std::span<const std::uint8_t> signature);

}  // namespace torvel::digest
