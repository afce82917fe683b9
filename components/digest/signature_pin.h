// The PIN of the last login, kept for the next signature with a key that asks for the PIN at
// every signature: in locked memory, for that one signature and at most a few minutes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

#include "components/pkcs11/secret.h"

namespace torvel::digest {

// How long a kept PIN waits for its signature before it is wiped.
inline constexpr std::chrono::minutes kSignaturePinLifetime{5};

class SignaturePin {
  public:
    explicit SignaturePin(std::chrono::steady_clock::duration lifetime = kSignaturePinLifetime)
        : lifetime_(lifetime) {}
    SignaturePin(const SignaturePin&) = delete;
    SignaturePin& operator=(const SignaturePin&) = delete;
    ~SignaturePin();

    // Keeps a copy of `pin` in place of any kept before, until it is taken, wiped or expires.
    void Keep(std::span<const char> pin);
    // The kept PIN, no longer kept (wiped when the caller lets it go); none when there is none.
    std::unique_ptr<pkcs11::Secret> Take();
    void Wipe();
    bool Held() const;

  private:
    // Wipes the PIN when its time is up.
    void Watch(std::stop_token stop);

    const std::chrono::steady_clock::duration lifetime_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::unique_ptr<pkcs11::Secret> pin_;
    std::chrono::steady_clock::time_point expiry_;
    // Started with the first PIN kept; declared last, so it stops before the rest goes.
    std::jthread watcher_;
};

}  // namespace torvel::digest
