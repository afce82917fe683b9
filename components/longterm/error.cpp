// The names of the long-term steps' failure codes.
#include "components/longterm/error.h"

namespace torvel::longterm {

// Gives a string literal, so the pointer stays valid for the whole run and must not be freed. The
// texts are fixed English and leave out the error's detail, which a log has to add itself.
const char* CodeName(Code code) {
    // No default label, so compilers can point out a code added without a name.
    switch (code) {
        case Code::kNone:
            return "none";
        case Code::kBadSetting:
            return "bad setting";
        case Code::kUnreachable:
            return "unreachable";
        case Code::kTimeout:
            return "timeout";
        case Code::kTooLarge:
            return "too large";
        case Code::kBadReply:
            return "bad reply";
        case Code::kWrongImprint:
            return "wrong imprint";
        case Code::kWrongNonce:
            return "wrong nonce";
        case Code::kBadSignature:
            return "bad signature";
        case Code::kNotTimeStamping:
            return "not a time-stamping certificate";
        case Code::kUntrusted:
            return "untrusted";
        case Code::kRevoked:
            return "revoked";
        case Code::kUnknownStatus:
            return "unknown status";
        case Code::kNoRevocationSource:
            return "no revocation source";
    }
    // Only for a value outside the enumeration; callers never get null.
    return "?";
}

}  // namespace torvel::longterm
