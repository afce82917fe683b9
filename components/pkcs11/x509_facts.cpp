/*
 * Draws from a DER certificate what is needed to match its key and to rank it for signing. Each
 * public function parses the bytes anew and keeps nothing between calls. Bytes that are no
 * certificate give no value, or false from CurrentlyValid.
 */
#include "components/pkcs11/x509_facts.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "components/pkcs11/x509.h"

namespace torvel::pkcs11 {
namespace {

std::vector<std::uint8_t> WithoutLeadingZeros(std::vector<std::uint8_t> bytes) {
    std::size_t skip = 0;
    // The last byte is kept even when zero: 00 00 05 becomes 05, while a lone 00 stays.
    while (skip + 1 < bytes.size() && bytes[skip] == 0)
        ++skip;
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(skip));
    return bytes;
}

}  // namespace

std::optional<PublicKeyFacts> PublicKeyOf(std::span<const std::uint8_t> der) {
    X509Ptr cert = ParseCertificate(der);
    if (!cert)
        return std::nullopt;
    // The key is borrowed from cert and must not be freed here.
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    if (!key)
        return std::nullopt;
    PublicKeyFacts facts;
    if (EVP_PKEY_is_a(key, "RSA")) {
        BIGNUM* n = nullptr;
        // With n null OpenSSL allocates the number, which is then ours to free.
        if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n))
            return std::nullopt;
        std::vector<std::uint8_t> modulus(static_cast<std::size_t>(BN_num_bytes(n)));
        BN_bn2bin(n, modulus.data());
        BN_free(n);
        facts.type = CKK_RSA;
        facts.value = WithoutLeadingZeros(std::move(modulus));
        return facts;
    }
    if (EVP_PKEY_is_a(key, "EC")) {
        std::size_t length = 0;
        // The first call only asks for the length; the second fills the buffer sized by it.
        if (!EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &length)) {
            return std::nullopt;
        }
        facts.value.resize(length);
        if (!EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, facts.value.data(),
                                             length, &length)) {
            return std::nullopt;
        }
        facts.value.resize(length);
        facts.type = CKK_EC;
        return facts;
    }
    return std::nullopt;
}

std::optional<SigningPreference> PreferenceOf(std::span<const std::uint8_t> der) {
    X509Ptr cert = ParseCertificate(der);
    if (!cert)
        return std::nullopt;
    SigningPreference preference;
    const std::uint32_t usage = X509_get_key_usage(cert.get());
    // Without the extension X509_get_key_usage returns all bits set, which would pass for
    // non-repudiation and rank 2, so its presence is tested first.
    if (!(X509_get_extension_flags(cert.get()) & EXFLAG_KUSAGE)) {
        preference.usage = 1;
    } else if (usage & KU_NON_REPUDIATION) {
        // Tested before digital signature, so a certificate that allows both ranks 2.
        preference.usage = 2;
    } else if (usage & KU_DIGITAL_SIGNATURE) {
        preference.usage = 1;
    }
    std::tm end{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &end)) {
        // timegm reads the fields as UTC, whatever the local time zone. An unreadable end leaves
        // not_after at 0.
        preference.not_after = static_cast<std::int64_t>(timegm(&end));
    }
    ERR_clear_error();
    return preference;
}

bool CurrentlyValid(std::span<const std::uint8_t> der) {
    X509Ptr cert = ParseCertificate(der);
    return cert && ValidNow(cert.get());
}

}  // namespace torvel::pkcs11
