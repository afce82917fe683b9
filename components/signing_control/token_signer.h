// The token side of the signing control: the module and token the signer component's settings
// name, the certificate it would sign with, and signing a document there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "components/digest/settings.h"
#include "components/pkcs11/module.h"
#include "components/pkcs11/session.h"
#include "components/signing_control/certificate_facts.h"
#include "components/signing_control/document_bytes.h"
#include "components/signing_control/signed_data.h"

namespace torvel::signing_control {

struct SignedDocument {
    // The CMS or the signed PDF; its body borrows the document that was signed, which
    // `document` keeps alive when the signer sets it.
    pdf::BytePieces cms;
    Bytes certificate;
    std::shared_ptr<const DocumentBytes> document;
};

// Where a signature stands, for telling the user what the card waits for.
enum class SignStage {
    kCheckingPin,     // the token checks the PIN typed
    kPinOnPad,        // the reader waits for the PIN on its own keypad
    kSigning,         // the PIN was right; the token signs
    kTimeStamping,    // the authorities are asked for a timestamp of the signature
    kValidationData,  // the chains and their status are collected
};
using StageReport = std::function<void(SignStage)>;

// Makes the signed document from the signing certificate, signing through `sign`.
using DocumentMaker = std::function<pkcs11::Result<pdf::BytePieces>(
    std::span<const std::uint8_t> certificate, const DigestSigner& sign)>;

class TokenSigner {
  public:
    explicit TokenSigner(digest::Settings settings) : settings_(std::move(settings)) {}

    // The certificate that signing would use. Before a login the token hides its private keys,
    // so the best certificate by the same ranking stands in.
    pkcs11::Result<Bytes> SigningCertificate(const CertificateFilter& filter);
    // The reader's PIN pad and the PIN's tries left, as the token says now.
    pkcs11::Result<pkcs11::PinStatus> Pin();

    // Logs in with `pin` (always checked, even when the token is logged in already), chooses
    // the signing certificate as the signer component does, and signs the document there.
    // The PIN serves this one signature: a login made here ends before this returns, and a
    // login found in place is left in place.
    pkcs11::Result<SignedDocument> Sign(std::span<const char> pin,
                                        std::span<const std::uint8_t> document, bool detached,
                                        const CertificateFilter& filter);
    // The same with the signed document made by `make`, telling `report` each stage.
    pkcs11::Result<SignedDocument> Sign(std::span<const char> pin, const CertificateFilter& filter,
                                        const DocumentMaker& make, const StageReport& report = {});

  private:
    pkcs11::Error EnsureSession();
    // Drops the session when the token went away, so the next call looks for it again.
    pkcs11::Error Forget(pkcs11::Error error);

    digest::Settings settings_;
    std::shared_ptr<pkcs11::Module> module_;
    std::optional<pkcs11::Session> session_;
};

}  // namespace torvel::signing_control
