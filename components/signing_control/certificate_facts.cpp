/*
 * Turns a DER certificate into display texts, and tests its key usage against a filter. Both ways
 * parse the bytes afresh through the pkcs11 helpers and return values that no longer depend on the
 * certificate.
 */
#include "components/signing_control/certificate_facts.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>

#include "components/pkcs11/x509.h"

namespace torvel::signing_control {
namespace {

std::string DateText(const ASN1_TIME* time) {
    std::tm parts{};
    // A missing or unreadable time gives an empty text.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    char text[40];
    // tm counts years from 1900 and months from 0, so 125 and 0 print as 2025-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return text;
}

}  // namespace

std::optional<CertificateFacts> FactsOf(std::span<const std::uint8_t> der) {
    const pkcs11::X509Ptr certificate = pkcs11::ParseCertificate(der);
    if (!certificate)
        return std::nullopt;
    CertificateFacts facts;
    facts.subject = pkcs11::NameText(X509_get_subject_name(certificate.get()));
    facts.issuer = pkcs11::NameText(X509_get_issuer_name(certificate.get()));
    facts.common_name =
        pkcs11::NameEntryText(X509_get_subject_name(certificate.get()), NID_commonName);
    facts.valid_from = DateText(X509_get0_notBefore(certificate.get()));
    facts.valid_until = DateText(X509_get0_notAfter(certificate.get()));
    facts.valid_now = pkcs11::ValidNow(certificate.get());
    return facts;
}

bool CertificateFilter::Offers(std::span<const std::uint8_t> der) const {
    // Without masks the bytes are not even parsed.
    if (masks.empty())
        return true;
    const pkcs11::X509Ptr certificate = pkcs11::ParseCertificate(der);
    if (!certificate)
        return false;
    const std::uint32_t usage = X509_get_key_usage(certificate.get());
    // OpenSSL's answer for a certificate without the key-usage extension.
    if (usage == UINT32_MAX)
        return true;
    for (const std::uint32_t mask : masks) {
        // One shared bit is enough: usage 0xC0 passes a mask of 0x40.
        if (usage & mask)
            return true;
    }
    return false;
}

}  // namespace torvel::signing_control
