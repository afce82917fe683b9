#include "components/signing_control/signing_state.h"

#include <utility>

namespace torvel::signing_control {

SigningState::SigningState() : SigningState(digest::LoadSettings()) {}

SigningState::SigningState(digest::LoadedSettings loaded)
    : settings_error_(std::move(loaded.error)), token_(std::move(loaded.settings)) {}

void SigningState::Load(Bytes document) {
    document_ = std::move(document);
    loaded_ = true;
    ++generation_;
    ++certificate_generation_;
    signed_.reset();
}

void SigningState::SetFilter(CertificateFilter filter) {
    filter_ = std::move(filter);
    ++certificate_generation_;
}

SigningState::CertificateOutcome SigningState::Certificate() {
    if (!settings_error_.empty())
        return {std::nullopt, settings_error_};
    auto certificate = token_.SigningCertificate(filter_);
    if (!certificate.Ok())
        return {std::nullopt, certificate.error().message};
    auto facts = FactsOf(*certificate);
    if (!facts)
        return {std::nullopt, "The signing certificate cannot be read"};
    return {std::move(facts), {}};
}

std::string SigningState::Sign(std::span<const char> pin) {
    if (!settings_error_.empty())
        return settings_error_;
    if (!loaded_)
        return "There is no document to sign";
    auto result = token_.Sign(pin, document_, detached, filter_);
    if (!result.Ok())
        return result.error().message;
    signed_ = std::move(result.value());
    return {};
}

}  // namespace torvel::signing_control
