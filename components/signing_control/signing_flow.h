// One signature from the token to the document handed back: the document signed as a PDF or
// into the CMS container, then taken as far as the long-term settings ask. Runs on the worker
// thread.
#pragma once

#include <cstdint>
#include <span>

#include "components/longterm/fetch.h"
#include "components/pkcs11/secret.h"
#include "components/signing_control/certificate_facts.h"
#include "components/signing_control/long_term_signature.h"
#include "components/signing_control/pdf_signature.h"
#include "components/signing_control/token_signer.h"

namespace torvel::signing_control {

struct SignRequest {
    std::span<const std::uint8_t> document;
    CertificateFilter filter;
    bool as_pdf = false;
    PdfSignatureOptions pdf;     // for a PDF; its extra room is the long-term signature's
    bool detached = false;       // for the CMS container
    LongTermSettings long_term;  // as SettingsFor made them for the document
    longterm::FetchLimits limits;
};

struct SignFlowResult {
    pkcs11::Result<SignedDocument> signed_document;
    LongTermReport long_term;
};

// Logs in with `pin` and signs on `token` (see TokenSigner::Sign), telling `report` each
// stage; the timestamp is asked while the token's work is on, the validation data after it,
// once `pin` is wiped.
SignFlowResult SignDocument(TokenSigner& token, pkcs11::Secret& pin, const SignRequest& request,
                            const StageReport& report = {});

}  // namespace torvel::signing_control
