// Owning handles for OpenSSL's objects and the conversions the long-term steps share.
#pragma once

#include <openssl/bn.h>
#include <openssl/ocsp.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "components/longterm/error.h"

namespace torvel::longterm {

struct OpenSslFree {
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_CRL* p) const { X509_CRL_free(p); }
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(TS_REQ* p) const { TS_REQ_free(p); }
    void operator()(TS_RESP* p) const { TS_RESP_free(p); }
    void operator()(PKCS7* p) const { PKCS7_free(p); }
    void operator()(OCSP_RESPONSE* p) const { OCSP_RESPONSE_free(p); }
    void operator()(OCSP_BASICRESP* p) const { OCSP_BASICRESP_free(p); }
    void operator()(OCSP_REQUEST* p) const { OCSP_REQUEST_free(p); }
    void operator()(OCSP_CERTID* p) const { OCSP_CERTID_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslFree>;

// The certificate in `der` (all of it), or null.
Owned<X509> ParseCertificate(std::span<const std::uint8_t> der);
// A certificate or CRL as served: DER, or the first PEM block.
Owned<X509> ParseServedCertificate(std::span<const std::uint8_t> bytes);
Owned<X509_CRL> ParseServedCrl(std::span<const std::uint8_t> bytes);

Bytes CertificateDer(X509* cert);

// The subject as one line (RFC 2253), for an error's detail.
std::string Subject(const X509* cert);

}  // namespace torvel::longterm
