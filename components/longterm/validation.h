// The validation data that lets a signature be checked after its certificates expire: every
// certificate of the chains and a revocation answer for each.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "components/longterm/error.h"
#include "components/longterm/fetch.h"
#include "components/longterm/trust.h"

namespace torvel::longterm {

struct ValidationData {
    std::vector<Bytes> certificates;    // DER, each once
    std::vector<Bytes> ocsp_responses;  // DER OCSPResponse
    std::vector<Bytes> crls;            // DER
};

// Builds each leaf's chain to `trust` from `known` certificates, the anchors and the issuers
// named by the certificates themselves (fetched), then fetches for every certificate of those
// chains but the self-signed anchors an OCSP response (checked: signed by the issuer or a
// responder it delegated to, the certificate's own id, current) or, when it names no responder,
// a CRL from its distribution point (signed by the issuer, current). kRevoked or kUnknownStatus
// with the certificate's subject when one is not good.
Result<ValidationData> CollectValidationData(std::span<const Bytes> leaves,
                                             std::span<const Bytes> known, const Trust& trust,
                                             const FetchLimits& limits);

// Checks one OCSP response for `certificate` issued by `issuer`; the parsers the fuzzer drives.
Result<bool> CheckOcspResponse(std::span<const std::uint8_t> response_der,
                               std::span<const std::uint8_t> certificate_der,
                               std::span<const std::uint8_t> issuer_der, const Trust& trust);

// Checks one DER CRL issued by `issuer` and looks `certificate` up in it.
Result<bool> CheckCrl(std::span<const std::uint8_t> crl_der,
                      std::span<const std::uint8_t> certificate_der,
                      std::span<const std::uint8_t> issuer_der);

}  // namespace torvel::longterm
