// The level a signature aims for and what each failed step leaves of it, under each policy.
#include <gtest/gtest.h>

#include "components/signing_control/long_term_policy.h"

namespace torvel::test {
namespace {

using signing_control::AimedLevel;
using signing_control::FailureVerdict;
using signing_control::LongTermPolicy;
using signing_control::LongTermSettings;
using signing_control::LongTermStep;
using signing_control::OnFailure;
using signing_control::SignatureLevel;

constexpr auto kOff = LongTermPolicy::kOff;
constexpr auto kPreferred = LongTermPolicy::kPreferred;
constexpr auto kRequired = LongTermPolicy::kRequired;
constexpr auto kBasic = SignatureLevel::kBasic;
constexpr auto kTimestamped = SignatureLevel::kTimestamped;
constexpr auto kLongTerm = SignatureLevel::kLongTerm;
// The timestamp is the first thing gained beyond a basic signature, so when that step fails the
// level left is kBasic.
constexpr FailureVerdict kRefuse{.refuse = true, .level = kBasic};
// Validation data come after the timestamp, so a failure there still reports kTimestamped as the
// level gained, although the signature is refused.
constexpr FailureVerdict kRefuseAfterTimestamp{.refuse = true, .level = kTimestamped};

TEST(LongTermPolicy, AimsForTheLevelTheSettingsAskAndKeepsWhatAFailureLeaves) {
    // An empty verdict in a row is a placeholder where the guards below skip the comparison: with
    // kOff and kOff the aim is kBasic, and neither failure is asked about.
    const struct {
        LongTermPolicy timestamp;
        LongTermPolicy validation_data;
        SignatureLevel aimed;
        FailureVerdict timestamp_failed;
        FailureVerdict validation_failed;
    } cases[] = {
        {kOff, kOff, kBasic, {}, {}},
        {kPreferred, kOff, kTimestamped, {.level = kBasic}, {}},
        {kRequired, kOff, kTimestamped, kRefuse, {}},
        {kPreferred, kPreferred, kLongTerm, {.level = kBasic}, {.level = kTimestamped}},
        {kRequired, kPreferred, kLongTerm, kRefuse, {.level = kTimestamped}},
        // Validation data need the timestamp: without one, required validation data are lost.
        {kPreferred, kRequired, kLongTerm, kRefuse, kRefuseAfterTimestamp},
        {kRequired, kRequired, kLongTerm, kRefuse, kRefuseAfterTimestamp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.timestamp) << "/"
                                        << static_cast<int>(c.validation_data));
        // An authority is named in every row, so the kBasic aim of the first row comes from its
        // policies and not from an empty list.
        const LongTermSettings settings{.timestamp_authorities = {"http://a/"},
                                        .timestamp = c.timestamp,
                                        .validation_data = c.validation_data};
        EXPECT_EQ(AimedLevel(settings), c.aimed);
        // The comparison relies on the levels being declared in rising order, so that kLongTerm
        // also passes and its timestamp step is checked too.
        if (c.aimed >= kTimestamped) {
            EXPECT_EQ(OnFailure(settings, LongTermStep::kTimestamp), c.timestamp_failed);
        }
        if (c.aimed == kLongTerm) {
            // With kPreferred for both, this plain failure keeps the timestamped signature, while
            // the call below, for the same settings and step, must refuse it.
            EXPECT_EQ(OnFailure(settings, LongTermStep::kValidationData), c.validation_failed);
            // A signer found revoked gets no signature, whatever the policy.
            EXPECT_EQ(OnFailure(settings, LongTermStep::kValidationData, true),
                      kRefuseAfterTimestamp);
        }
    }
}

}  // namespace
}  // namespace torvel::test
