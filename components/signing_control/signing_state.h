// What the control knows and the widget shows: the start-up settings, the document, the token
// and, once signed, the signed document. Shared by the control and its widget, so either may
// go first. Everything here belongs to the window's thread except the token, which only the
// worker thread touches: the token's answers come back through the caller's mailbox.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "components/pkcs11/pin_status.h"
#include "components/pkcs11/secret.h"
#include "components/signing_control/certificate_facts.h"
#include "components/signing_control/long_term_signature.h"
#include "components/signing_control/output_settings.h"
#include "components/signing_control/token_signer.h"
#include "components/signing_control/worker_thread.h"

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

// What the token says before a PIN is asked.
struct TokenOutlook {
    // The certificate signing would use, or what stands in the way (a message for the user).
    std::optional<CertificateFacts> facts;
    std::string message;
    // The PIN pad and the tries left; none when the token did not answer.
    std::optional<pkcs11::PinStatus> pin;
};

// How a signature ended: the signed document, or why not with what the token says now.
struct SignOutcome {
    std::optional<SignedDocument> signed_document;
    pkcs11::ErrorKind error = pkcs11::ErrorKind::kNone;
    std::string message;  // for the user, when not signed
    std::optional<pkcs11::PinStatus> pin;
    // How far the signature got beyond its basic level, or why it was refused.
    LongTermReport long_term;
};

class SigningState {
  public:
    // Reads the signer component's settings file for the module and token to use, and the
    // control's own for what a PDF becomes.
    SigningState();
    ~SigningState();

    ViewSettings view;
    bool detached = false;

    const CertificateFilter& Filter() const { return filter_; }
    void SetFilter(CertificateFilter filter);

    // A new document: whatever was signed before is forgotten.
    void Load(std::shared_ptr<const DocumentBytes> document);
    bool Loaded() const { return loaded_; }
    // Counts the documents loaded, so a view can tell a new one.
    unsigned Generation() const { return generation_; }
    // Counts the changes that may change the signing certificate.
    unsigned CertificateGeneration() const { return certificate_generation_; }
    std::span<const std::uint8_t> Document() const { return document_->View(); }
    const std::shared_ptr<const DocumentBytes>& SharedDocument() const { return document_; }
    // Whether the loaded document is signed as a PDF, rather than into a CMS container.
    bool SignsAsPdf() const;
    const OutputSettings& Output() const { return output_; }
    // The long-term settings as they apply to the loaded document.
    LongTermSettings LongTerm() const { return SettingsFor(output_.long_term, SignsAsPdf()); }

    // Runs `work` on the worker thread after the token work given before it.
    void RunOnWorker(std::shared_ptr<Mailbox> mailbox, WorkerThread::Work work);

    // Asks the token, on the worker thread, for the certificate and the PIN's state; `done`
    // gets the answer through `mailbox`.
    void LookUp(std::shared_ptr<Mailbox> mailbox, std::function<void(TokenOutlook)> done);

    // Signs the loaded document on the worker thread with `pin` (ignored on a reader with a
    // PIN pad), which is wiped afterwards, and takes it as far as the long-term settings ask.
    // `report` hears each stage and `done` the outcome, both through `mailbox`; a closed mailbox
    // drops the outcome, and nothing is signed then.
    void Sign(std::shared_ptr<Mailbox> mailbox, std::shared_ptr<pkcs11::Secret> pin,
              std::function<void(SignStage)> report, std::function<void(SignOutcome)> done);
    // Keeps the outcome of a signature of the document loaded now.
    void Accept(SignedDocument signed_document) { signed_ = std::move(signed_document); }
    bool Signed() const { return signed_.has_value(); }
    const std::optional<SignedDocument>& Result() const { return signed_; }

  private:
    SigningState(digest::LoadedSettings loaded, LoadedOutputSettings output);

    // The first settings file's error, or empty.
    std::string settings_error_;
    OutputSettings output_;
    bool loaded_ = false;
    unsigned generation_ = 0;
    CertificateFilter filter_;
    unsigned certificate_generation_ = 0;
    std::shared_ptr<const DocumentBytes> document_;
    std::optional<SignedDocument> signed_;
    // Only the worker thread touches the token. The thread goes first (it is the last member),
    // finishing its running call while the token is still there.
    TokenSigner token_;
    WorkerThread worker_;
};

}  // namespace torvel::signing_control
