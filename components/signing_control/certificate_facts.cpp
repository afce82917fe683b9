#include "components/signing_control/certificate_facts.h"

#include <openssl/bio.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace torvel::signing_control {
namespace {

struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr Parse(std::span<const std::uint8_t> der) {
    const unsigned char* p = der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string CommonName(const X509_NAME* name) {
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int length =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return {};
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

std::string DateText(const ASN1_TIME* time) {
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return text;
}

}  // namespace

std::optional<CertificateFacts> FactsOf(std::span<const std::uint8_t> der) {
    const X509Ptr certificate = Parse(der);
    if (!certificate)
        return std::nullopt;
    CertificateFacts facts;
    facts.subject = NameText(X509_get_subject_name(certificate.get()));
    facts.issuer = NameText(X509_get_issuer_name(certificate.get()));
    facts.common_name = CommonName(X509_get_subject_name(certificate.get()));
    facts.valid_from = DateText(X509_get0_notBefore(certificate.get()));
    facts.valid_until = DateText(X509_get0_notAfter(certificate.get()));
    facts.valid_now = X509_cmp_current_time(X509_get0_notBefore(certificate.get())) < 0 &&
                      X509_cmp_current_time(X509_get0_notAfter(certificate.get())) > 0;
    return facts;
}

bool CertificateFilter::Offers(std::span<const std::uint8_t> der) const {
    if (masks.empty())
        return true;
    const X509Ptr certificate = Parse(der);
    if (!certificate)
        return false;
    const std::uint32_t usage = X509_get_key_usage(certificate.get());
    if (usage == UINT32_MAX)
        return true;
    for (const std::uint32_t mask : masks) {
        if (usage & mask)
            return true;
    }
    return false;
}

}  // namespace torvel::signing_control
