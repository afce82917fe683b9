// Chains from a certificate to the trust, completed over the network when an issuer is missing.
#pragma once

#include <string>
#include <string_view>

#include "components/longterm/error.h"
#include "components/longterm/fetch.h"
#include "components/longterm/openssl_util.h"
#include "components/longterm/trust.h"

namespace torvel::longterm {

// The URL held by a GENERAL_NAME when it is an http(s) URI, else empty.
std::string UriOf(const GENERAL_NAME* name);

// The first http(s) location of the access method `method` (NID_ad_ca_issuers, NID_ad_OCSP) in
// the certificate's authority information access.
std::string AccessUrl(X509* cert, int method);

// Adds a reference to `cert` to `stack`.
bool PushCopy(STACK_OF(X509) * stack, X509* cert);

// The chain from `leaf` to an anchor of the trust for `purpose` (X509_PURPOSE_*), the anchor
// last. Issuers missing from `pool` are fetched from the locations the certificates name and
// added to it. kUntrusted with the subject of the certificate the chain stops at.
Result<Owned<STACK_OF(X509)>> BuildChain(X509* leaf, STACK_OF(X509) * pool, const Trust& trust,
                                         const FetchLimits& limits, int purpose);

}  // namespace torvel::longterm
