// The names of a certificate that GetCertificateName gives, by form and party.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "contracts/digest_numbers.h"

namespace torvel::digest {

// The name in UTF-8; no value for a form or party outside those of GetCertificateName
// (contracts/digest_numbers.h) or an unreadable certificate.
std::optional<std::string> CertificateName(std::span<const std::uint8_t> der, int form, int party);

}  // namespace torvel::digest
