// The names of a certificate that GetCertificateName gives, by form and party.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace torvel::digest {

// Parties (the flags argument).
inline constexpr int kNameOfSubject = 1;
inline constexpr int kNameOfIssuer = 2;

// Forms.
inline constexpr int kNameDistinguished = 1;  // "CN=Jane Doe,O=Example,C=EE" (RFC 2253 order)
inline constexpr int kNameCommon = 2;         // the common name, or empty
inline constexpr int kNameEmail = 3;          // the e-mail address, or empty
inline constexpr int kNameDisplay = 4;        // common name, else e-mail, else organisation,
                                              // else the distinguished name
inline constexpr int kNameSerial = 5;         // the certificate's serial number in hex

// The name in UTF-8; no value for a form or party outside those above or an unreadable
// certificate.
std::optional<std::string> CertificateName(std::span<const std::uint8_t> der, int form, int party);

}  // namespace torvel::digest
