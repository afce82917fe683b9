// A read-only session with one token, closed when the object goes. Login is per token and
// application: every session of the process with the token shares it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "components/pkcs11/error.h"
#include "components/pkcs11/module.h"
#include "components/pkcs11/pin_status.h"
#include "components/pkcs11/pkcs11.h"

namespace torvel::pkcs11 {

using Bytes = std::vector<std::uint8_t>;

class Session {
  public:
    static Result<Session> Open(std::shared_ptr<Module> module, CK_SLOT_ID slot);

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&& other) noexcept;
    Session& operator=(Session&& other) noexcept;
    ~Session();

    const std::shared_ptr<Module>& module() const { return module_; }
    CK_SLOT_ID Slot() const { return slot_; }

    // Logs the user in with `pin`. On a reader with its own PIN pad `pin` is ignored and the
    // pad asks (the call then lasts until the user has typed there). Elsewhere an empty PIN is
    // refused without asking the token (a card would count it as a wrong try).
    // With `renew` an existing login is ended first, so the PIN is always checked; without it
    // an existing login is kept.
    Error Login(std::span<const char> pin, bool renew);
    Error Logout();
    bool LoggedIn() const;
    // False once the token has gone (pulled out, reset): the session is then useless.
    bool Alive() const;
    // Whether the token wants a login before its private objects show.
    bool NeedsLogin() const;
    // Whether the reader has its own PIN pad (CKF_PROTECTED_AUTHENTICATION_PATH).
    bool HasPinPad() const;
    // The PIN pad and the tries left, as the token reports them now.
    Result<PinStatus> Pin() const;

    // Every object matching the template.
    Result<std::vector<CK_OBJECT_HANDLE>> Find(std::span<CK_ATTRIBUTE> match) const;
    // An attribute's value; absent or unreadable attributes give no value.
    Result<Bytes> Attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
    Result<CK_ULONG> UlongAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;

    // With `context_pin` the key asks for the PIN at every signature: the signature is
    // authorised by a CKU_CONTEXT_SPECIFIC login with that PIN after C_SignInit (with none at
    // all when the PIN is empty, for a reader with a PIN pad).
    Result<Bytes> Sign(CK_OBJECT_HANDLE key, CK_MECHANISM_TYPE mechanism,
                       std::span<const std::uint8_t> data,
                       std::optional<std::span<const char>> context_pin = std::nullopt) const;

  private:
    Session(std::shared_ptr<Module> module, CK_SLOT_ID slot, CK_SESSION_HANDLE handle)
        : module_(std::move(module)), slot_(slot), handle_(handle) {}
    void Close();
    // The error of a failed login, worded from the token's PIN flags after the try.
    Error LoginError(CK_RV rv) const;
    // A login for the signing operation just started; on failure the operation is ended.
    Error ContextLogin(std::span<const char> pin, std::span<const std::uint8_t> data) const;
    CK_FUNCTION_LIST* F() const { return module_->Functions(); }

    std::shared_ptr<Module> module_;
    CK_SLOT_ID slot_ = 0;
    CK_SESSION_HANDLE handle_ = CK_INVALID_HANDLE;
};

}  // namespace torvel::pkcs11
