// The numbers QueryLastError reports with each message.
#pragma once

#include "components/pkcs11/error.h"
#include "contracts/digest_numbers.h"

namespace torvel::digest {

enum ErrorNumber : int {
    kErrNone = 0,
    kErrArgument = 1,  // a bad handle, value type, kind, form, mode or option
    kErrBase64 = 2,    // text that is not strict base64
    kErrSettings = 3,  // the settings cannot be read, parsed or written
    kErrModule = 4,    // the PKCS#11 module cannot be loaded or initialised
    kErrNoToken = 5,
    kErrWrongPin = kErrorWrongPin,
    kErrPinBlocked = kErrorPinBlocked,
    kErrPinRejected = 8,
    kErrNotLoggedIn = 9,
    kErrNoCertificate = 10,
    kErrUnsupportedKey = 11,
    kErrToken = 12,  // any other token failure
    kErrCancelled = 13,
    kErrCrypto = 14,  // a local cryptographic operation failed
    kErrPinFinalTry = kErrorPinFinalTry,
};

ErrorNumber NumberOf(pkcs11::ErrorKind kind);

}  // namespace torvel::digest
