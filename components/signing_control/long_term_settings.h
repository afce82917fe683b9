// The deployer's choice of how long a signature stays verifiable: the time-stamping
// authorities to ask, whether a trusted time and the certificates' status go into the
// signature, and extra trust anchors for checking what the authorities send.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace torvel::signing_control {

// How much a part of the long-term signature matters: without it, `kRequired` gives no
// signature and `kPreferred` a signature of the level reached, said to the user.
enum class LongTermPolicy { kOff, kPreferred, kRequired };

struct LongTermSettings {
    // Tried in order until one answers.
    std::vector<std::string> timestamp_authorities;
    LongTermPolicy timestamp = LongTermPolicy::kOff;
    LongTermPolicy validation_data = LongTermPolicy::kOff;
    // A PEM file of certificate authorities trusted beside the system's; empty for none.
    std::string trust_anchors;
    bool operator==(const LongTermSettings&) const = default;
};

// The "long_term" member of the control's settings, or for the user why it is not valid:
// {"timestamp_authorities":[http or https URLs],
//  "timestamp":"required"|"preferred"|"off" (preferred once an authority is named, else off),
//  "validation_data":"required"|"preferred"|"off" (off; anything but off needs a timestamp),
//  "trust_anchors":"/absolute/path.pem"}, every member optional, others ignored.
struct ParsedLongTermSettings {
    LongTermSettings settings;
    std::string problem;  // empty when valid
};
ParsedLongTermSettings LongTermSettingsFromJson(const rapidjson::Value& value);

// Why the trust anchors file cannot serve, for the user; empty when it is readable and no one
// but root and the user may change it or a folder on the way to it.
std::string TrustAnchorsProblem(const std::string& path);

}  // namespace torvel::signing_control
