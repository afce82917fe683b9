// How far a signature goes towards staying verifiable, and what a failed step on the way does
// to it under the deployer's policy: no signature, or the signature of the level reached.
#pragma once

#include "components/signing_control/long_term_settings.h"

namespace torvel::signing_control {

// The baseline levels, each holding the one before it.
enum class SignatureLevel {
    kBasic,        // B-B: the signature and the signer's certificate
    kTimestamped,  // B-T: and a trusted time from a time-stamping authority
    kLongTerm,     // B-LT: and the certificates' chains with their status at that time
};

// The settings as they apply to a document signed as a PDF or into the CMS container, which
// has no store for validation data: the container goes as far as the timestamp.
LongTermSettings SettingsFor(LongTermSettings settings, bool as_pdf);

// The level the settings aim for.
SignatureLevel AimedLevel(const LongTermSettings& settings);

// The steps after the token signed, in order.
enum class LongTermStep {
    kTimestamp,       // asking the authorities for a timestamp of the signature
    kValidationData,  // collecting the chains and their status
};

struct FailureVerdict {
    bool refuse = false;                            // hand nothing back
    SignatureLevel level = SignatureLevel::kBasic;  // otherwise the level the signature keeps
    bool operator==(const FailureVerdict&) const = default;
};

// What the failure of `step` does: the signature keeps the level below it unless a part the
// settings require is lost with it. A signer's certificate found revoked refuses the signature
// whatever the policy, since it would not verify as made.
FailureVerdict OnFailure(const LongTermSettings& settings, LongTermStep step,
                         bool signer_revoked = false);

}  // namespace torvel::signing_control
