// The certificate whose key answers challenges, built in as one base64 text without line
// breaks. Which certificate is a build setting.
#pragma once

#include <string_view>

namespace torvel {

std::string_view ChallengeCertificateBase64();

}  // namespace torvel
