/*
 * Reduces a token's flag word to the PIN pad bit and one state for the tries left; with none of
 * the three PIN flags set, the default kFull stands.
 */
#include "components/pkcs11/pin_status.h"

namespace torvel::pkcs11 {

PinStatus PinStatusOf(CK_FLAGS token_flags) {
    PinStatus status;
    status.pin_pad = (token_flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;
    if (token_flags & CKF_USER_PIN_LOCKED)
        status.tries = PinTries::kBlocked;
    else if (token_flags & CKF_USER_PIN_FINAL_TRY)
        status.tries = PinTries::kFinalTry;
    else if (token_flags & CKF_USER_PIN_COUNT_LOW)
        status.tries = PinTries::kCountLow;
    return status;
}

}  // namespace torvel::pkcs11
