// What the PIN row asks of the user for the token's state, before anything is typed: a PIN
// field or the reader's own keypad, the tries left, a confirmation before the last try, and
// nothing to type at all when the PIN is blocked. With the texts of each stage of a signature.
#pragma once

#include <QString>

#include <optional>

#include "components/pkcs11/pin_status.h"
#include "components/signing_control/token_signer.h"

namespace torvel::signing_control {

struct PinPrompt {
    bool pin_field = true;  // false on a PIN pad, and when nothing may be typed
    bool can_sign = true;
    // The first Sign only arms the signature; the second signs.
    bool confirm = false;
    // Said before the PIN is asked: the tries left, or what to do about a blocked PIN.
    QString notice;
    // What to do next.
    QString next;
};

// The prompt for a token in `status`; a token that did not say asks for the PIN as usual.
PinPrompt PromptFor(const std::optional<pkcs11::PinStatus>& status);

// Said after the first Sign on the last try, asking for the second.
QString ConfirmLastTryText();

// What the window waits for during `stage`.
QString StageText(SignStage stage);

}  // namespace torvel::signing_control
