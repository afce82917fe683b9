// Conversions between DER and OpenSSL's certificate objects.
#include "components/longterm/openssl_util.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace torvel::longterm {
namespace {

// Turns bytes into owned OpenSSL objects and back. Served certificates and CRLs go through
// ParseEither, which takes the PEM path when the marker occurs anywhere in the bytes, so text
// ahead of it does no harm, and the DER path otherwise. ParseCertificate takes DER alone. A failed
// parse gives null.
bool LooksPem(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kBegin = "-----BEGIN";
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find(kBegin) != std::string_view::npos;
}

template <class T, class Der, class Pem>
Owned<T> ParseEither(std::span<const std::uint8_t> bytes, Der from_der, Pem from_pem) {
    if (LooksPem(bytes)) {
        // The BIO reads the caller's bytes in place, so they must outlive it; the parsed object
        // does not refer to them.
        BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        if (!bio)
            return nullptr;
        Owned<T> parsed(from_pem(bio, nullptr, nullptr, nullptr));
        BIO_free(bio);
        ERR_clear_error();
        return parsed;
    }
    const unsigned char* p = bytes.data();
    Owned<T> parsed(from_der(nullptr, &p, static_cast<long>(bytes.size())));
    // d2i moves p past what it read. A 900-byte object in 902 bytes leaves p two short of the end,
    // and the input is refused.
    if (parsed && p != bytes.data() + bytes.size())
        return nullptr;
    ERR_clear_error();
    return parsed;
}

}  // namespace

Owned<X509> ParseCertificate(std::span<const std::uint8_t> der) {
    const unsigned char* p = der.data();
    Owned<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    if (!cert || p != der.data() + der.size())
        return nullptr;
    return cert;
}

Owned<X509> ParseServedCertificate(std::span<const std::uint8_t> bytes) {
    return ParseEither<X509>(bytes, d2i_X509, PEM_read_bio_X509);
}

Owned<X509_CRL> ParseServedCrl(std::span<const std::uint8_t> bytes) {
    return ParseEither<X509_CRL>(bytes, d2i_X509_CRL, PEM_read_bio_X509_CRL);
}

Bytes CertificateDer(X509* cert) {
    unsigned char* der = nullptr;
    // With der null, i2d allocates the buffer itself, and it has to be released with OPENSSL_free
    // once copied.
    const int length = i2d_X509(cert, &der);
    if (length <= 0)
        return {};
    Bytes bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

std::string Subject(const X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The text belongs to the BIO and has no terminator, so it is copied by length before the BIO
    // is freed.
    std::string subject(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return subject;
}

}  // namespace torvel::longterm
