// What the control knows and the widget shows: the start-up settings, the document, the token
// and, once signed, the signed document. Shared by the control and its widget, so either may
// go first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "components/signing_control/certificate_facts.h"
#include "components/signing_control/output_settings.h"
#include "components/signing_control/token_signer.h"

namespace torvel::signing_control {

struct ViewSettings {
    bool document = true;
    bool certificate = true;
    bool pin_entry = true;
    bool sign_button = true;
    bool status_line = true;
    int first_page = 0;
    // Fit the page width; otherwise show pages at `zoom` (1.0 is their natural size).
    bool fit_width = true;
    double zoom = 1.0;
};

class SigningState {
  public:
    // Reads the signer component's settings file for the module and token to use, and the
    // control's own for what a PDF becomes.
    SigningState();

    ViewSettings view;
    bool detached = false;

    const CertificateFilter& Filter() const { return filter_; }
    void SetFilter(CertificateFilter filter);

    // A new document: whatever was signed before is forgotten.
    void Load(Bytes document);
    bool Loaded() const { return loaded_; }
    // Counts the documents loaded, so a view can tell a new one.
    unsigned Generation() const { return generation_; }
    // Counts the changes that may change the signing certificate.
    unsigned CertificateGeneration() const { return certificate_generation_; }
    const Bytes& Document() const { return *document_; }
    // The document for a reader that keeps it past the next Load.
    std::shared_ptr<const Bytes> SharedDocument() const { return document_; }
    // Whether the loaded document is signed as a PDF, rather than into a CMS container.
    bool SignsAsPdf() const;
    const OutputSettings& Output() const { return output_; }

    // The certificate signing would use, or what stands in the way (a message for the user).
    struct CertificateOutcome {
        std::optional<CertificateFacts> facts;
        std::string message;
    };
    CertificateOutcome Certificate();

    // Signs the loaded document; an empty message on success, else one a user can act on.
    std::string Sign(std::span<const char> pin);
    bool Signed() const { return signed_.has_value(); }
    const std::optional<SignedDocument>& Result() const { return signed_; }

  private:
    SigningState(digest::LoadedSettings loaded, LoadedOutputSettings output);

    // The first settings file's error, or empty.
    std::string settings_error_;
    OutputSettings output_;
    TokenSigner token_;
    bool loaded_ = false;
    unsigned generation_ = 0;
    CertificateFilter filter_;
    unsigned certificate_generation_ = 0;
    std::shared_ptr<const Bytes> document_ = std::make_shared<const Bytes>();
    std::optional<SignedDocument> signed_;
};

}  // namespace torvel::signing_control
