#include "components/signing_control/signing_state.h"

#include <ctime>
#include <utility>

#include "components/pdf/document_kind.h"
#include "components/signing_control/pdf_signature.h"

namespace torvel::signing_control {

SigningState::SigningState() : SigningState(digest::LoadSettings(), LoadOutputSettings()) {}

SigningState::SigningState(digest::LoadedSettings loaded, LoadedOutputSettings output)
    : settings_error_(loaded.error.empty() ? std::move(output.error) : std::move(loaded.error)),
      output_(output.settings),
      token_(std::move(loaded.settings)) {}

bool SigningState::SignsAsPdf() const {
    return output_.pdf_as_pdf && pdf::KindOf(*document_) == pdf::DocumentKind::kPdf;
}

void SigningState::Load(Bytes document) {
    // Whatever was signed borrows the document it replaces.
    signed_.reset();
    document_ = std::make_shared<const Bytes>(std::move(document));
    loaded_ = true;
    ++generation_;
    ++certificate_generation_;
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
    const PdfSignatureOptions pdf{.visible = output_.visible_stamp, .time = std::time(nullptr)};
    auto result =
        SignsAsPdf()
            ? token_.Sign(pin, filter_,
                          [&](std::span<const std::uint8_t> certificate, const DigestSigner& sign) {
                              return SignPdf(*document_, certificate, pdf, sign);
                          })
            : token_.Sign(pin, *document_, detached, filter_);
    if (!result.Ok())
        return result.error().message;
    signed_ = std::move(result.value());
    return {};
}

}  // namespace torvel::signing_control
