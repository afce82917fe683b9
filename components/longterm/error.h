// Failures of the long-term steps as values: a code the signing control turns into a sentence in
// the user's language, and the URL or certificate subject it concerns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace torvel::longterm {

using Bytes = std::vector<std::uint8_t>;

enum class Code {
    kNone,
    kBadSetting,          // a URL that is not http or https, or anchors that cannot be read
    kUnreachable,         // no connection, or an HTTP status other than 200
    kTimeout,             // the connect or the whole exchange took longer than allowed
    kTooLarge,            // the reply grew beyond the size cap
    kBadReply,            // a reply that does not parse, or a refusal from the server
    kWrongImprint,        // a time-stamp for another hash
    kWrongNonce,          // a time-stamp for another request
    kBadSignature,        // a token, OCSP response or CRL whose signature does not verify
    kNotTimeStamping,     // the authority's certificate lacks the timeStamping key usage
    kUntrusted,           // no chain to a trust anchor
    kRevoked,             // a certificate of the chain is revoked
    kUnknownStatus,       // the responder does not know the certificate, or its answer is stale
    kNoRevocationSource,  // a certificate names neither an OCSP responder nor a CRL
};

struct Error {
    Code code = Code::kNone;
    std::string detail;  // the URL or certificate subject concerned; never a user sentence

    bool Failed() const { return code != Code::kNone; }
};

template <class T>
using Result = ::torvel::Result<T, Error>;

// The code's name, for logs and test messages.
const char* CodeName(Code code);

}  // namespace torvel::longterm
