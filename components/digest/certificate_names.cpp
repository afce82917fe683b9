#include "components/digest/certificate_names.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace torvel::digest {
namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

std::string EntryText(const X509_NAME* name, int nid) {
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return {};
    std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

std::string Distinguished(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio)
        return {};
    // RFC 2253 order and escaping, but characters beyond ASCII stay UTF-8.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string SubjectEmail(X509* cert) {
    GENERAL_NAMES* names =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    std::string email;
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names) && email.empty(); ++i) {
        const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names, i);
        if (entry->type != GEN_EMAIL)
            continue;
        const ASN1_IA5STRING* text = entry->d.rfc822Name;
        email.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                     static_cast<std::size_t>(ASN1_STRING_length(text)));
    }
    GENERAL_NAMES_free(names);
    if (email.empty())
        email = EntryText(X509_get_subject_name(cert), NID_pkcs9_emailAddress);
    return email;
}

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
    if (form < kNameDistinguished || form > kNameSerial)
        return std::nullopt;
    const unsigned char* p = der.data();
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) {
        ERR_clear_error();
        return std::nullopt;
    }
    const bool subject = party == kNameOfSubject;
    const X509_NAME* name =
        subject ? X509_get_subject_name(cert.get()) : X509_get_issuer_name(cert.get());
    const auto email = [&] {
        return subject ? SubjectEmail(cert.get()) : EntryText(name, NID_pkcs9_emailAddress);
    };
    std::string text;
    switch (form) {
        case kNameDistinguished:
            text = Distinguished(name);
            break;
        case kNameCommon:
            text = EntryText(name, NID_commonName);
            break;
        case kNameEmail:
            text = email();
            break;
        case kNameDisplay:
            text = EntryText(name, NID_commonName);
            if (text.empty())
                text = email();
            if (text.empty())
                text = EntryText(name, NID_organizationName);
            if (text.empty())
                text = Distinguished(name);
            break;
        case kNameSerial:
            text = Serial(cert.get());
            break;
    }
    ERR_clear_error();
    return text;
}

}  // namespace torvel::digest
