// The certificate whose key answers challenges, built in as one base64 text without line
// breaks. Which certificate is a build setting.
#pragma once

#include <string_view>

namespace torvel {

std::string_view ChallengeCertificateBase64();

// Whether the built-in certificate is the development one, whose private key is public.
bool ChallengeCertificateIsForDevelopment();

// What the host says on standard error at start when built with the development certificate.
inline constexpr std::string_view kDevelopmentCertificateWarning =
    "torvelhost: built with the development challenge certificate, whose private key is public: "
    "any page can pass the challenge. Not for use beyond testing.\n";

}  // namespace torvel
