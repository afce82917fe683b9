// The replies the long-term library parses from the network: a time-stamp reply, an OCSP
// response and a CRL. The first byte picks one; two fields, each with a two-byte big-endian
// length, follow (the signature value and nonce of the request, or the certificate and its
// issuer), then the reply. No reply may crash, and one that passes must be what was asked.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "components/longterm/timestamp.h"
#include "components/longterm/trust.h"
#include "components/longterm/validation.h"

namespace {

namespace longterm = torvel::longterm;

enum Reply : std::uint8_t { kTimeStamp, kOcsp, kCrl, kReplyKinds };

// Takes a field off the front of `input`; empty when the input runs out.
std::span<const std::uint8_t> Field(std::span<const std::uint8_t>& input) {
    if (input.size() < 2)
        return {};
    const std::size_t length = (std::size_t{input[0]} << 8) | input[1];
    input = input.subspan(2);
    if (length > input.size())
        return {};
    const auto field = input.first(length);
    input = input.subspan(length);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // No anchors: every chain is untrusted, and all before that check is reached.
    static const longterm::Trust trust;
    std::span<const std::uint8_t> input(data + 1, size - 1);
    const auto first = Field(input);
    const auto second = Field(input);
    switch (data[0] % kReplyKinds) {
        case kTimeStamp: {
            auto token = longterm::CheckTimeStampReply(input, first, second, trust);
            if (token.Ok())
                std::abort();                        // no token is trusted without anchors
            longterm::TimeStampCertificates(input);  // the reply's bytes read as a token
            break;
        }
        case kOcsp:
            if (longterm::CheckOcspResponse(input, first, second, trust).Ok())
                std::abort();
            break;
        case kCrl:
            longterm::CheckCrl(input, first, second);
            break;
    }
    return 0;
}
