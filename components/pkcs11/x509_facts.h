// What the token code needs to know of a DER certificate: its public key, to recognise the
// matching key on the token, and how well it suits signing, to choose among several.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "components/pkcs11/pkcs11.h"

namespace torvel::pkcs11 {

struct PublicKeyFacts {
    CK_KEY_TYPE type = CKK_RSA;  // CKK_RSA or CKK_EC
    // RSA: the modulus without leading zero bytes. EC: the uncompressed point.
    std::vector<std::uint8_t> value;
};

// Compared member by member: a greater preference is the better signing certificate.
struct SigningPreference {
    // 2: non-repudiation allowed; 1: digital signature allowed, or no key usage given at all;
    // 0: the key usage excludes signing.
    int usage = 0;
    // The end of the validity period, in seconds since 1970.
    std::int64_t not_after = 0;
    auto operator<=>(const SigningPreference&) const = default;
};

std::optional<PublicKeyFacts> PublicKeyOf(std::span<const std::uint8_t> der);
std::optional<SigningPreference> PreferenceOf(std::span<const std::uint8_t> der);

// Whether the certificate is valid now (its validity period includes the present time).
bool CurrentlyValid(std::span<const std::uint8_t> der);

}  // namespace torvel::pkcs11
