/*
 * Turns the "long_term" JSON value into LongTermSettings or into one message for the user. Members
 * are checked in a fixed order and the first problem ends the parsing; the rules that tie members
 * together come last, once the timestamp's default is settled. The parser looks only at the form
 * of the trust anchors path, while a separate check reads the file itself.
 */
#include "components/signing_control/long_term_settings.h"

#include <optional>
#include <string_view>
#include <utility>

#include "components/longterm/fetch.h"
#include "platform/checked_library.h"

namespace torvel::signing_control {
namespace {

constexpr char kAuthoritiesMember[] = "timestamp_authorities";
constexpr char kTimestampMember[] = "timestamp";
constexpr char kValidationDataMember[] = "validation_data";
constexpr char kTrustAnchorsMember[] = "trust_anchors";

constexpr std::pair<std::string_view, LongTermPolicy> kPolicies[] = {
    {"off", LongTermPolicy::kOff},
    {"preferred", LongTermPolicy::kPreferred},
    {"required", LongTermPolicy::kRequired}};

// Set when a member is not what it may be: the message, with what it holds in brackets.
std::string Problem(std::string_view message, std::string_view detail) {
    std::string problem(message);
    if (!detail.empty())
        problem.append(" (").append(detail).append(")");
    return problem;
}

// The length comes from the value, so an embedded NUL does not cut the text short. The view
// borrows from `value`, which must be a string: RapidJSON asserts that in GetString.
std::string_view TextOf(const rapidjson::Value& value) {
    return {value.GetString(), value.GetStringLength()};
}

// The match is exact and case-sensitive: "off" gives kOff, while "Off" gives nothing and is
// reported by ReadPolicy.
std::optional<LongTermPolicy> PolicyOf(std::string_view word) {
    for (const auto& [name, policy] : kPolicies) {
        if (word == name)
            return policy;
    }
    return std::nullopt;
}

// Reads a policy member into `policy` when present; the problem otherwise.
std::string ReadPolicy(const rapidjson::Value& object, const char* member, LongTermPolicy& policy) {
    const auto found = object.FindMember(member);
    if (found == object.MemberEnd())
        return {};
    // A value of another type, such as true, ends up like an unknown word. `policy` is written
    // only after a word has matched, so an absent or bad member leaves its default.
    const auto parsed = found->value.IsString() ? PolicyOf(TextOf(found->value)) : std::nullopt;
    if (!parsed) {
        return Problem("A long-term signature setting is not required, preferred or off", member);
    }
    policy = *parsed;
    return {};
}

}  // namespace

ParsedLongTermSettings LongTermSettingsFromJson(const rapidjson::Value& value) {
    ParsedLongTermSettings parsed;
    LongTermSettings& settings = parsed.settings;
    // Must come before the member lookups, since RapidJSON's FindMember requires an object.
    if (!value.IsObject()) {
        parsed.problem = Problem("The long-term signature settings are not valid", "long_term");
        return parsed;
    }
    if (const auto list = value.FindMember(kAuthoritiesMember); list != value.MemberEnd()) {
        if (!list->value.IsArray()) {
            parsed.problem =
                Problem("The long-term signature settings are not valid", kAuthoritiesMember);
            return parsed;
        }
        for (const auto& entry : list->value.GetArray()) {
            // The type is tested first because TextOf needs a string. For the same reason the
            // message quotes the entry only when it is one, and otherwise names the member.
            if (!entry.IsString() || !longterm::CheckUrl(TextOf(entry)).Ok()) {
                parsed.problem =
                    Problem("A time-stamping authority in the settings is not an http or https URL",
                            entry.IsString() ? TextOf(entry) : kAuthoritiesMember);
                return parsed;
            }
            settings.timestamp_authorities.emplace_back(TextOf(entry));
        }
    }
    parsed.problem = ReadPolicy(value, kTimestampMember, settings.timestamp);
    if (parsed.problem.empty())
        parsed.problem = ReadPolicy(value, kValidationDataMember, settings.validation_data);
    if (!parsed.problem.empty())
        return parsed;
    // Naming an authority is asking for its timestamps, unless the policy says otherwise.
    if (!value.HasMember(kTimestampMember) && !settings.timestamp_authorities.empty())
        settings.timestamp = LongTermPolicy::kPreferred;
    if (const auto anchors = value.FindMember(kTrustAnchorsMember); anchors != value.MemberEnd()) {
        // A relative path such as "ca.pem" is refused, and so is an empty string: to have no extra
        // anchors, the member is left out.
        if (!anchors->value.IsString() || anchors->value.GetStringLength() == 0 ||
            anchors->value.GetString()[0] != '/') {
            parsed.problem = Problem("The trust anchors in the settings are not an absolute path",
                                     kTrustAnchorsMember);
            return parsed;
        }
        settings.trust_anchors = TextOf(anchors->value);
    }
    // Runs after the default above. One valid authority with "validation_data":"required" and no
    // "timestamp" passes, because the timestamp has become preferred; without the authority it is
    // still off, and the second branch reports it.
    if (settings.timestamp != LongTermPolicy::kOff && settings.timestamp_authorities.empty()) {
        parsed.problem =
            Problem("The settings ask for a timestamp but name no time-stamping authority", {});
    } else if (settings.validation_data != LongTermPolicy::kOff &&
               settings.timestamp == LongTermPolicy::kOff) {
        parsed.problem = Problem("The settings ask for validation data without a timestamp", {});
    }
    return parsed;
}

// Only the outcome of the read counts here; the text is dropped. An unsafe file is reported with
// its reason, while a missing and an unreadable one share the last message.
std::string TrustAnchorsProblem(const std::string& path) {
    const CheckedText file = ReadCheckedFile(path);
    switch (file.failure) {
        case CheckedText::Failure::kNone:
            return {};
        case CheckedText::Failure::kUnsafe:
            return Problem("The trust anchors file in the settings cannot be used",
                           path + ": " + file.reason);
        case CheckedText::Failure::kMissing:
        case CheckedText::Failure::kUnreadable:
            break;
    }
    return Problem("The trust anchors file in the settings cannot be read", path);
}

}  // namespace torvel::signing_control
