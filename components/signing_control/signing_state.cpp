/*
 * Holds the document, the settings and the signed outcome on the window's thread and sends token
 * work to a worker thread. Such work takes its own copy of the filter or the signing request and
 * hands back a function that delivers the answer through the mailbox. Load moves both counters and
 * drops the signed outcome, while SetFilter moves just the certificate counter, so a view can tell
 * which answers are out of date.
 */
#include "components/signing_control/signing_state.h"

#include <ctime>
#include <utility>

#include "components/pdf/document_kind.h"
#include "components/signing_control/signing_flow.h"

namespace torvel::signing_control {

SigningState::SigningState() : SigningState(digest::LoadSettings(), LoadOutputSettings()) {}

// The first error wins: the signer settings' message hides one from the output settings. An error
// does not stop construction; it is kept and ends LookUp and Sign before they reach the token.
SigningState::SigningState(digest::LoadedSettings loaded, LoadedOutputSettings output)
    : settings_error_(loaded.error.empty() ? std::move(output.error) : std::move(loaded.error)),
      output_(output.settings),
      document_(DocumentBytes::Own({})),
      token_(std::move(loaded.settings)) {}

SigningState::~SigningState() = default;

bool SigningState::SignsAsPdf() const {
    return output_.pdf_as_pdf && pdf::KindOf(document_->View()) == pdf::DocumentKind::kPdf;
}

void SigningState::Load(std::shared_ptr<const DocumentBytes> document) {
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

void SigningState::RunOnWorker(std::shared_ptr<Mailbox> mailbox, WorkerThread::Work work) {
    worker_.Run(std::move(mailbox), std::move(work));
}

void SigningState::LookUp(std::shared_ptr<Mailbox> mailbox,
                          std::function<void(TokenOutlook)> done) {
    if (!settings_error_.empty()) {
        mailbox->Post([done = std::move(done), message = settings_error_] {
            done({std::nullopt, message, std::nullopt});
        });
        return;
    }
    // The filter is copied, as the window's thread may replace it while this waits or runs.
    worker_.Run(std::move(mailbox), [this, filter = filter_, done = std::move(done)] {
        TokenOutlook outlook;
        if (auto certificate = token_.SigningCertificate(filter); !certificate.Ok()) {
            outlook.message = certificate.error().message;
        } else if (auto facts = FactsOf(*certificate); !facts) {
            outlook.message = "The signing certificate cannot be read";
        } else {
            outlook.facts = std::move(facts);
        }
        // Asked even when no certificate was found, so the caller still learns the PIN's state.
        if (auto pin = token_.Pin(); pin.Ok())
            outlook.pin = *pin;
        return [done, outlook = std::move(outlook)] { done(outlook); };
    });
}

void SigningState::Sign(std::shared_ptr<Mailbox> mailbox, std::shared_ptr<pkcs11::Secret> pin,
                        std::function<void(SignStage)> report,
                        std::function<void(SignOutcome)> done) {
    // A missing document is named before a settings error when both apply. The PIN is wiped here
    // because the worker, which would otherwise see to it, is not reached.
    if (!settings_error_.empty() || !loaded_) {
        pin->Wipe();
        mailbox->Post([done = std::move(done),
                       message = loaded_ ? settings_error_ : "There is no document to sign"] {
            done({std::nullopt, pkcs11::ErrorKind::kInvalidArgument, message, std::nullopt});
        });
        return;
    }
    SignRequest request{.filter = filter_,
                        .as_pdf = SignsAsPdf(),
                        .pdf = {.visible = output_.visible_stamp, .time = std::time(nullptr)},
                        .detached = detached,
                        .long_term = LongTerm()};
    worker_.Run(mailbox, [this, mailbox, pin, report = std::move(report), done = std::move(done),
                          document = document_, request = std::move(request)]() mutable {
        const StageReport tell = [&](SignStage stage) {
            mailbox->Post([report, stage] { report(stage); });
        };
        // The span is taken from the captured pointer, which keeps the document object alive even
        // if Load replaces it in the state meanwhile.
        request.document = document->View();
        auto [result, long_term] = SignDocument(token_, *pin, request, tell);
        SignOutcome outcome;
        outcome.long_term = std::move(long_term);
        if (result.Ok()) {
            outcome.signed_document = std::move(result.value());
            outcome.signed_document->document = document;
        } else {
            outcome.error = result.error().kind;
            outcome.message = result.error().message;
            // A wrong PIN changes what the token says of the tries left.
            if (auto status = token_.Pin(); status.Ok())
                outcome.pin = *status;
        }
        // The shared pointer lets the function move the outcome out, so it is good for one call.
        return [done, outcome = std::make_shared<SignOutcome>(std::move(outcome))] {
            done(std::move(*outcome));
        };
    });
}

}  // namespace torvel::signing_control
