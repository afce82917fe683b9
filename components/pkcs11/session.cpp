/*
 * Wraps one PKCS#11 session handle and sends every operation on it through the module's function
 * list. The object owns the handle and shares the module, so the library stays loaded as long as a
 * session uses it. Token flags are read afresh for each question rather than cached, because a
 * login attempt or another program can change them. Searches and signatures are multi-step
 * operations that the token tracks per session, so each method finishes what it starts before it
 * returns, also on failure.
 */
#include "components/pkcs11/session.h"

#include <utility>

namespace torvel::pkcs11 {

Result<Session> Session::Open(std::shared_ptr<Module> module, CK_SLOT_ID slot) {
    CK_SESSION_HANDLE handle = CK_INVALID_HANDLE;
    const CK_RV rv =
        module->Functions()->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &handle);
    if (rv != CKR_OK)
        return ErrorFromRv(rv);
    return Session(std::move(module), slot, handle);
}

// The source is left with an invalid handle, so its destructor closes nothing and the token
// session is closed once.
Session::Session(Session&& other) noexcept
    : module_(std::move(other.module_)),
      slot_(other.slot_),
      handle_(std::exchange(other.handle_, CK_INVALID_HANDLE)) {}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        // The old handle must be closed before module_ is replaced: Close calls through the module
        // that opened it.
        Close();
        module_ = std::move(other.module_);
        slot_ = other.slot_;
        handle_ = std::exchange(other.handle_, CK_INVALID_HANDLE);
    }
    return *this;
}

Session::~Session() {
    Close();
}

void Session::Close() {
    // This test also covers a moved-from session, whose module_ is null and must not be reached
    // through F().
    if (handle_ != CK_INVALID_HANDLE)
        F()->C_CloseSession(handle_);
    handle_ = CK_INVALID_HANDLE;
}

Error Session::Login(std::span<const char> pin, bool renew) {
    const auto token = module_->Token(slot_);
    if (!token.Ok())
        return token.error();
    // An existing login is looked at before the locked flag, so without `renew` a user who is
    // already logged in is not turned away because the PIN has since been blocked.
    if (LoggedIn()) {
        if (!renew)
            return Error::None();
        if (auto error = Logout(); error.Failed())
            return error;
    }
    if (token->flags & CKF_USER_PIN_LOCKED)
        return ErrorFromRv(CKR_PIN_LOCKED);

    CK_RV rv;
    if (token->flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
        // A null PIN of length 0 is how PKCS#11 asks the module to take the PIN from the reader's
        // own keypad.
        rv = F()->C_Login(handle_, CKU_USER, nullptr, 0);
    } else if (pin.empty()) {
        return {ErrorKind::kPinRejected, CKR_ARGUMENTS_BAD, "Enter your PIN"};
    } else {
        // The module only reads the PIN; the interface just lacks the const.
        auto* text = reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(pin.data()));
        rv = F()->C_Login(handle_, CKU_USER, text, pin.size());
    }
    if (rv == CKR_USER_ALREADY_LOGGED_IN)
        return Error::None();
    return LoginError(rv);
}

Error Session::LoginError(CK_RV rv) const {
    if (rv == CKR_PIN_INCORRECT) {
        // The token updates its PIN flags with the failed try; they tell how many are left.
        const auto after = module_->Token(slot_);
        // If the token cannot be read any more, flags of 0 give the plain "Wrong PIN" with no hint
        // about the tries left.
        return ErrorFromRv(rv, after.Ok() ? after->flags : 0);
    }
    return ErrorFromRv(rv);
}

Error Session::Logout() {
    const CK_RV rv = F()->C_Logout(handle_);
    // Being logged out already is the state the caller wants, so it counts as success.
    if (rv == CKR_USER_NOT_LOGGED_IN)
        return Error::None();
    return ErrorFromRv(rv);
}

bool Session::LoggedIn() const {
    CK_SESSION_INFO info{};
    if (F()->C_GetSessionInfo(handle_, &info) != CKR_OK)
        return false;
    // Only the two user states count; a security officer's login answers false, as does a session
    // that cannot be queried.
    return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS;
}

bool Session::Alive() const {
    CK_SESSION_INFO info{};
    return F()->C_GetSessionInfo(handle_, &info) == CKR_OK;
}

bool Session::NeedsLogin() const {
    const auto token = module_->Token(slot_);
    // A token that cannot be read answers false, so false does not prove that the token is there
    // and open.
    return token.Ok() && (token->flags & CKF_LOGIN_REQUIRED);
}

bool Session::HasPinPad() const {
    const auto token = module_->Token(slot_);
    return token.Ok() && (token->flags & CKF_PROTECTED_AUTHENTICATION_PATH);
}

Result<PinStatus> Session::Pin() const {
    const auto token = module_->Token(slot_);
    if (!token.Ok())
        return token.error();
    return PinStatusOf(token->flags);
}

Result<std::vector<CK_OBJECT_HANDLE>> Session::Find(std::span<CK_ATTRIBUTE> match) const {
    if (CK_RV rv = F()->C_FindObjectsInit(handle_, match.data(), match.size()); rv != CKR_OK) {
        return ErrorFromRv(rv);
    }
    std::vector<CK_OBJECT_HANDLE> found;
    CK_OBJECT_HANDLE batch[32];
    CK_RV rv = CKR_OK;
    while (true) {
        CK_ULONG count = 0;
        // Handles arrive in batches of up to 32 until a call returns none: 70 matches come as 32,
        // 32 and 6, and the fourth call ends the loop.
        rv = F()->C_FindObjects(handle_, batch, std::size(batch), &count);
        if (rv != CKR_OK || count == 0)
            break;
        found.insert(found.end(), batch, batch + count);
    }
    // Runs after a failed search too. A session holds one search at a time, and one left open
    // would make the next C_FindObjectsInit fail.
    F()->C_FindObjectsFinal(handle_);
    if (rv != CKR_OK)
        return ErrorFromRv(rv);
    return found;
}

Result<Bytes> Session::Attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    // With a null pValue the call reports only the length; the second call below fetches the bytes
    // into a buffer of that size.
    CK_RV rv = F()->C_GetAttributeValue(handle_, object, &attribute, 1);
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE)
        return Bytes{};
    if (rv != CKR_OK)
        return ErrorFromRv(rv);
    if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return Bytes{};
    Bytes value(attribute.ulValueLen);
    attribute.pValue = value.data();
    rv = F()->C_GetAttributeValue(handle_, object, &attribute, 1);
    if (rv != CKR_OK)
        return ErrorFromRv(rv);
    // The second call writes back the length it really used, which may be smaller than the one
    // announced.
    value.resize(attribute.ulValueLen);
    return value;
}

Result<CK_ULONG> Session::UlongAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
    CK_ULONG value = 0;
    CK_ATTRIBUTE attribute{type, &value, sizeof value};
    // One call is enough because the size is known beforehand. Unlike Attribute, an absent or
    // sensitive attribute is an error here, since no number could stand for "no value".
    if (CK_RV rv = F()->C_GetAttributeValue(handle_, object, &attribute, 1); rv != CKR_OK) {
        return ErrorFromRv(rv);
    }
    return value;
}

Error Session::ContextLogin(std::span<const char> pin, std::span<const std::uint8_t> data) const {
    // The module only reads the PIN; the interface just lacks the const.
    auto* text =
        pin.empty() ? nullptr : reinterpret_cast<CK_UTF8CHAR*>(const_cast<char*>(pin.data()));
    const CK_RV rv = F()->C_Login(handle_, CKU_CONTEXT_SPECIFIC, text, pin.size());
    if (rv == CKR_OK)
        return Error::None();
    // The operation stays active after a failed login; a signature without one ends it (and a
    // module that signed anyway has its signature thrown away).
    Bytes discarded(1024);
    // The buffer must be large enough for the signature, since CKR_BUFFER_TOO_SMALL would leave
    // the operation active; 1024 bytes hold an RSA signature of up to 8192 bits. The outcome of
    // C_Sign is ignored, and the caller gets the login's error.
    CK_ULONG length = discarded.size();
    F()->C_Sign(handle_, const_cast<CK_BYTE*>(data.data()), data.size(), discarded.data(), &length);
    return LoginError(rv);
}

Result<Bytes> Session::Sign(CK_OBJECT_HANDLE key, CK_MECHANISM_TYPE mechanism_type,
                            std::span<const std::uint8_t> data,
                            std::optional<std::span<const char>> context_pin) const {
    CK_MECHANISM mechanism{mechanism_type, nullptr, 0};
    if (CK_RV rv = F()->C_SignInit(handle_, &mechanism, key); rv != CKR_OK) {
        return ErrorFromRv(rv);
    }
    // The context login belongs to the operation that C_SignInit has just started, so it can come
    // neither earlier nor after C_Sign.
    if (context_pin) {
        if (auto error = ContextLogin(*context_pin, data); error.Failed())
            return error;
    }
    auto* input = const_cast<CK_BYTE*>(data.data());
    CK_ULONG length = 0;
    // A failed C_Sign ends the operation on the token, so no clean-up call is needed.
    if (CK_RV rv = F()->C_Sign(handle_, input, data.size(), nullptr, &length); rv != CKR_OK) {
        return ErrorFromRv(rv);
    }
    Bytes signature(length);
    if (CK_RV rv = F()->C_Sign(handle_, input, data.size(), signature.data(), &length);
        rv != CKR_OK) {
        return ErrorFromRv(rv);
    }
    // The length announced may be an upper bound; the signature is cut to what was written.
    signature.resize(length);
    return signature;
}

}  // namespace torvel::pkcs11
