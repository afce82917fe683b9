/*
 * Turns the two policies, one for the timestamp and one for validation data, into the level to aim
 * for and the outcome of a failed step; the functions keep no state.
 */
#include "components/signing_control/long_term_policy.h"

namespace torvel::signing_control {

LongTermSettings SettingsFor(LongTermSettings settings, bool as_pdf) {
    if (!as_pdf)
        settings.validation_data = LongTermPolicy::kOff;
    return settings;
}

SignatureLevel AimedLevel(const LongTermSettings& settings) {
    if (settings.timestamp == LongTermPolicy::kOff)
        return SignatureLevel::kBasic;
    if (settings.validation_data == LongTermPolicy::kOff)
        return SignatureLevel::kTimestamped;
    return SignatureLevel::kLongTerm;
}

FailureVerdict OnFailure(const LongTermSettings& settings, LongTermStep step, bool signer_revoked) {
    // Validation data stand on the timestamp, so a lost timestamp loses both.
    const bool timestamp_lost = step == LongTermStep::kTimestamp;
    // Required validation data refuse at either step: with a preferred timestamp, a failed
    // timestamp then gives no signature. With the two policies swapped, failed validation data
    // leave kTimestamped.
    const bool required_lost =
        (timestamp_lost && settings.timestamp == LongTermPolicy::kRequired) ||
        settings.validation_data == LongTermPolicy::kRequired;
    return {.refuse = required_lost || signer_revoked,
            .level = timestamp_lost ? SignatureLevel::kBasic : SignatureLevel::kTimestamped};
}

}  // namespace torvel::signing_control
