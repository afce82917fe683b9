// What a token's flags tell before a PIN is asked: whether the reader takes the PIN on its own
// keypad, and how many tries the user PIN has left.
#pragma once

#include "components/pkcs11/pkcs11.h"

namespace torvel::pkcs11 {

enum class PinTries {
    kFull,      // nothing counted, as far as the token says
    kCountLow,  // a wrong PIN was entered before (CKF_USER_PIN_COUNT_LOW)
    kFinalTry,  // a wrong PIN now blocks it (CKF_USER_PIN_FINAL_TRY)
    kBlocked,   // no try left (CKF_USER_PIN_LOCKED)
};

struct PinStatus {
    bool pin_pad = false;  // CKF_PROTECTED_AUTHENTICATION_PATH
    PinTries tries = PinTries::kFull;

    bool operator==(const PinStatus&) const = default;
};

// The worst of the flags wins: a token that says both "count low" and "final try" has one try.
PinStatus PinStatusOf(CK_FLAGS token_flags);

}  // namespace torvel::pkcs11
