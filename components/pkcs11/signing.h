// Signing a SHA-256 digest with a key on the token, and the two forms of ECDSA signatures.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "components/pkcs11/certificates.h"

namespace torvel::pkcs11 {

enum class EcdsaFormat {
    kDer,  // the DER ECDSA-Sig-Value of X.509, CMS and OpenSSL
    kRaw,  // r and s side by side, each as long as the curve's order (IEEE P1363, WebCrypto)
};

inline constexpr std::size_t kSha256Size = 32;

// RSA keys sign the DER DigestInfo of the digest with CKM_RSA_PKCS (PKCS#1 v1.5); EC keys
// sign the digest with CKM_ECDSA. A key that asks for the PIN at every signature gets `pin`
// (empty on a reader with a PIN pad, which asks itself); other keys ignore it.
Result<Bytes> SignSha256(const Session& session, const PrivateKey& key,
                         std::span<const std::uint8_t> digest, EcdsaFormat format,
                         std::span<const char> pin = {});

// The DER DigestInfo that PKCS#1 v1.5 signs for a SHA-256 digest.
Bytes Sha256DigestInfo(std::span<const std::uint8_t> digest);

// Raw r||s (an even, non-zero length) to DER, and back with each half `half` bytes long.
std::optional<Bytes> EcdsaRawToDer(std::span<const std::uint8_t> raw);
std::optional<Bytes> EcdsaDerToRaw(std::span<const std::uint8_t> der, std::size_t half);

}  // namespace torvel::pkcs11
