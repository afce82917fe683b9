// A CMS SignedData over a document, with the private-key operation done elsewhere (on a token):
// the content is hashed here, the signed attributes are built over its digest, their SHA-256
// handed to the signer, and its signature put into the signer info. The content itself is
// never copied into the structure: an attached one is written once, between the encodings
// before and after it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "components/pdf/byte_pieces.h"
#include "components/pkcs11/error.h"

namespace torvel::signing_control {

using Bytes = std::vector<std::uint8_t>;

// Signs a SHA-256 digest with the certificate's private key: for RSA the PKCS#1 v1.5
// signature over the DigestInfo, for EC the DER ECDSA-Sig-Value.
using DigestSigner = std::function<pkcs11::Result<Bytes>(std::span<const std::uint8_t> digest)>;

// Called with the token's signature value once the token has signed: the DER ContentInfo of a
// time-stamp token over that value, checked by the caller, or nothing to leave the signature
// without one. An error fails the signing. An empty function asks for no time-stamp.
using TimeStamper =
    std::function<pkcs11::Result<Bytes>(std::span<const std::uint8_t> signature_value)>;

// The DER ContentInfo of a SignedData with one signer: SHA-256, signed attributes content type,
// signing time (now) and message digest, the signing certificate, and the document itself
// unless `detached`; a time-stamp token from `timestamp`, when it gives one, as the unsigned
// attribute signature time-stamp token. Attached, the pieces' body borrows `document`;
// detached, all of it is in the head. Fails when the signature does not verify with the
// certificate's key.
pkcs11::Result<pdf::BytePieces> MakeSignedData(std::span<const std::uint8_t> document,
                                               std::span<const std::uint8_t> certificate,
                                               bool detached, const DigestSigner& sign,
                                               const TimeStamper& timestamp = {});

// The detached DER ContentInfo of a PAdES baseline signature over the pieces of `content`, in
// order (what a PDF signature's byte range covers): SHA-256, signed attributes content type,
// message digest and signing certificate v2 (RFC 5035), no signing time (the PDF's signature
// dictionary holds it), the signing certificate, and the time-stamp token `timestamp` gives.
pkcs11::Result<Bytes> MakePadesSignedData(std::span<const std::span<const std::uint8_t>> content,
                                          std::span<const std::uint8_t> certificate,
                                          const DigestSigner& sign,
                                          const TimeStamper& timestamp = {});

}  // namespace torvel::signing_control
