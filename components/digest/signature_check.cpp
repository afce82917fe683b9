/*
 * Checks a signature against the public key in a certificate, given a digest that is already
 * computed. CheckSha256Signature selects the key type and Verify runs the OpenSSL operation. A
 * signature that does not match leaves only valid false, while an unusable certificate or key type
 * also sets error, so callers must look at both.
 */
#include "components/digest/signature_check.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "components/pkcs11/signing.h"
#include "components/pkcs11/x509.h"

namespace torvel::digest {
namespace {

struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

bool Verify(EVP_PKEY* key, bool rsa, std::span<const std::uint8_t> digest,
            std::span<const std::uint8_t> signature) {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0)
        return false;
    if (rsa && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return false;
    // Names the hash that produced the digest; nothing is hashed here. A digest that is not 32
    // bytes long therefore fails to verify.
    if (EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) <= 0)
        return false;
    // The call returns 1 for a match, 0 for a mismatch and possibly a negative value for an error,
    // so only 1 counts.
    return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(),
                           digest.size()) == 1;
}

}  // namespace

SignatureCheck CheckSha256Signature(std::span<const std::uint8_t> certificate,
                                    std::span<const std::uint8_t> digest,
                                    std::span<const std::uint8_t> signature) {
    const pkcs11::X509Ptr cert = pkcs11::ParseCertificate(certificate);
    // Borrowed from cert, which must outlive every use of the key.
    EVP_PKEY* key = cert ? X509_get0_pubkey(cert.get()) : nullptr;
    SignatureCheck check;
    if (!key) {
        check.error = "The certificate cannot be read";
    } else if (EVP_PKEY_is_a(key, "RSA")) {
        check.valid = Verify(key, true, digest, signature);
    } else if (EVP_PKEY_is_a(key, "EC")) {
        check.valid = Verify(key, false, digest, signature);
        // Bytes of one raw integer, rounded up: 256 bits give 32, so r||s is 64 bytes; 521 bits
        // give 66, so it is 132.
        const std::size_t half = static_cast<std::size_t>((EVP_PKEY_get_bits(key) + 7) / 8);
        // DER is tried first and the length alone decides nothing, since a DER signature can
        // happen to be as long as a raw one.
        if (!check.valid && signature.size() == 2 * half) {
            if (auto der = pkcs11::EcdsaRawToDer(signature)) {
                check.valid = Verify(key, false, digest, *der);
            }
        }
    } else {
        check.error = "The certificate's key is neither RSA nor EC";
    }
    ERR_clear_error();
    return check;
}

}  // namespace torvel::digest
