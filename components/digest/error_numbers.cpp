/*
 * Translates the failure kinds of the PKCS#11 layer into the numbers of the component's contract.
 * Kinds and numbers are separate enumerations with their own order, so the mapping is spelled out
 * case by case and never cast.
 */
#include "components/digest/error_numbers.h"

namespace torvel::digest {

ErrorNumber NumberOf(pkcs11::ErrorKind kind) {
    using pkcs11::ErrorKind;
    // Without a default label, compilers can warn when a new kind has no case.
    switch (kind) {
        case ErrorKind::kNone:
            return kErrNone;
        case ErrorKind::kModule:
            return kErrModule;
        case ErrorKind::kNoToken:
            return kErrNoToken;
        case ErrorKind::kWrongPin:
            return kErrWrongPin;
        case ErrorKind::kPinFinalTry:
            return kErrPinFinalTry;
        case ErrorKind::kPinBlocked:
            return kErrPinBlocked;
        case ErrorKind::kPinRejected:
            return kErrPinRejected;
        case ErrorKind::kNotLoggedIn:
            return kErrNotLoggedIn;
        case ErrorKind::kNoCertificate:
            return kErrNoCertificate;
        case ErrorKind::kUnsupportedKey:
            return kErrUnsupportedKey;
        case ErrorKind::kCancelled:
            return kErrCancelled;
        case ErrorKind::kInvalidArgument:
            return kErrArgument;
        case ErrorKind::kToken:
            return kErrToken;
    }
    // Reached only by a value outside the listed kinds, which is reported as a general token
    // failure.
    return kErrToken;
}

}  // namespace torvel::digest
