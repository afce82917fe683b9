/*
 * Decodes DER certificates with OpenSSL and reads names and validity from them. ParseCertificate
 * yields an owning pointer that X509Free releases; the other functions only borrow a certificate
 * or a name inside one.
 */
#include "components/pkcs11/x509.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509.h>

namespace torvel::pkcs11 {

void X509Free::operator()(X509* certificate) const {
    X509_free(certificate);
}

X509Ptr ParseCertificate(std::span<const std::uint8_t> der) {
    const unsigned char* p = der.data();
    // d2i_X509 moves the pointer it is given past what it read, hence the local p.
    X509Ptr certificate(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    return certificate;
}

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // With the escape flag left in, é would print as \C3\A9.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The memory belongs to the BIO, so it is copied before bio goes out of scope.
    return std::string(data, static_cast<std::size_t>(length));
}

std::string NameEntryText(const X509_NAME* name, int nid) {
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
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

bool ValidNow(const X509* certificate) {
    // The comparison yields 0 for an unreadable time, so the strict signs turn that into false.
    return X509_cmp_current_time(X509_get0_notBefore(certificate)) < 0 &&
           X509_cmp_current_time(X509_get0_notAfter(certificate)) > 0;
}

}  // namespace torvel::pkcs11
