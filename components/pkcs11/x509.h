// Reading a DER certificate with OpenSSL, and the certificate's names and validity as our
// components show and weigh them.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace torvel::pkcs11 {

struct X509Free {
    void operator()(X509* certificate) const;
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The certificate, or null when the bytes are not one; OpenSSL's error queue is left empty.
X509Ptr ParseCertificate(std::span<const std::uint8_t> der);

// The name in RFC 2253 order and escaping, characters beyond ASCII kept as UTF-8; empty when it
// cannot be printed.
std::string NameText(const X509_NAME* name);
// The value of the name's first entry of that kind (NID_commonName, …) in UTF-8; empty when the
// name has none.
std::string NameEntryText(const X509_NAME* name, int nid);

// Whether the validity period includes the present time; false when either end is unreadable.
bool ValidNow(const X509* certificate);

}  // namespace torvel::pkcs11
