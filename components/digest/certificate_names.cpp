/*
 * Reads one name out of a DER certificate, for its subject or its issuer. CertificateName refuses
 * unknown numbers first, then parses the certificate and picks a reader by form. The readers give
 * an empty string for a field that is absent, so no value means a refused request, while empty
 * text means the certificate lacks that name.
 */
#include "components/digest/certificate_names.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "components/pkcs11/x509.h"

namespace torvel::digest {
namespace {

using pkcs11::NameEntryText;
using pkcs11::NameText;

// Takes the first non-empty e-mail entry of the subject alternative name, and falls back to the
// emailAddress attribute of the subject's distinguished name.
std::string SubjectEmail(X509* cert) {
    // Null when the extension is absent. The decoded list belongs to this function, and
    // GENERAL_NAMES_free accepts null.
    GENERAL_NAMES* names =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    std::string email;
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && email.empty(); ++i) {
        const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names, i);
        if (entry->type != GEN_EMAIL)
            continue;
        const ASN1_IA5STRING* text = entry->d.rfc822Name;
        // ASN.1 strings carry their own length and need not end in a NUL, so the length is passed
        // explicitly.
        email.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                     static_cast<std::size_t>(ASN1_STRING_length(text)));
    }
    GENERAL_NAMES_free(names);
    if (email.empty())
        email = NameEntryText(X509_get_subject_name(cert), NID_pkcs9_emailAddress);
    return email;
}

// Hexadecimal in upper case with whole bytes, as BN_bn2hex writes it: serial 10 gives "0A" and 256
// gives "0100".
std::string Serial(X509* cert) {
    BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (!number)
        return {};
    char* hex = BN_bn2hex(number);
    std::string text = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(number);
    return text;
}

}  // namespace

std::optional<std::string> CertificateName(std::span<const std::uint8_t> der, int form, int party) {
    if (party != kNameOfSubject && party != kNameOfIssuer)
        return std::nullopt;
    // A range test, so it relies on kNameDistinguished being the lowest form and kNameSerial the
    // highest.
    if (form < kNameDistinguished || form > kNameSerial)
        return std::nullopt;
    const pkcs11::X509Ptr cert = pkcs11::ParseCertificate(der);
    if (!cert)
        return std::nullopt;
    const bool subject = party == kNameOfSubject;
    // Borrowed from the certificate, so it must not be freed or used after cert is gone.
    const X509_NAME* name =
        subject ? X509_get_subject_name(cert.get()) : X509_get_issuer_name(cert.get());
    // Only the subject has alternative names to search here; for the issuer the distinguished name
    // is the sole source.
    const auto email = [&] {
        return subject ? SubjectEmail(cert.get()) : NameEntryText(name, NID_pkcs9_emailAddress);
    };
    std::string text;
    switch (form) {
        case kNameDistinguished:
            text = NameText(name);
            break;
        case kNameCommon:
            text = NameEntryText(name, NID_commonName);
            break;
        case kNameEmail:
            text = email();
            break;
        // Falls through common name, e-mail, organization and full name until one is not empty: a
        // name with only O=Example gives "Example".
        case kNameDisplay:
            text = NameEntryText(name, NID_commonName);
            if (text.empty())
                text = email();
            if (text.empty())
                text = NameEntryText(name, NID_organizationName);
            if (text.empty())
                text = NameText(name);
            break;
        case kNameSerial:
            // The serial number belongs to the certificate, so the party makes no difference here.
            text = Serial(cert.get());
            break;
    }
    // OpenSSL's error queue is per thread; entries left by a failed lookup would otherwise show up
    // in a later, unrelated call.
    ERR_clear_error();
    return text;
}

}  // namespace torvel::digest
