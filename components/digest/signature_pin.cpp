/*
 * Holds one PIN until it is taken, wiped or expired. The mutex guards the PIN and its expiry, and
 * a watcher thread wipes a PIN nobody collects.
 */
#include "components/digest/signature_pin.h"

namespace torvel::digest {

SignaturePin::~SignaturePin() {
    if (watcher_.joinable()) {
        watcher_.request_stop();
        watcher_.join();
    }
}

void SignaturePin::Keep(std::span<const char> pin) {
    // Copied before locking, to keep the critical section short.
    auto copy = std::make_unique<pkcs11::Secret>(pin);
    {
        std::lock_guard lock(mutex_);
        pin_ = std::move(copy);
        expiry_ = std::chrono::steady_clock::now() + lifetime_;
        if (!watcher_.joinable())
            watcher_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
    }
    changed_.notify_all();
}

std::unique_ptr<pkcs11::Secret> SignaturePin::Take() {
    std::lock_guard lock(mutex_);
    // Expiry is tested here too, as the watcher may not have woken yet.
    if (pin_ && std::chrono::steady_clock::now() >= expiry_)
        pin_.reset();
    return std::move(pin_);
}

void SignaturePin::Wipe() {
    std::lock_guard lock(mutex_);
    pin_.reset();
}

bool SignaturePin::Held() const {
    std::lock_guard lock(mutex_);
    return pin_ != nullptr;
}

void SignaturePin::Watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!pin_) {
            // The stop token ends this wait as well, so the destructor's join cannot hang on an
            // empty holder.
            changed_.wait(lock, stop, [&] { return pin_ != nullptr; });
            continue;
        }
        const auto expiry = expiry_;
        // A newer PIN moves expiry_, which ends this wait so that the loop starts again with the
        // new deadline.
        changed_.wait_until(lock, stop, expiry, [&] { return !pin_ || expiry_ != expiry; });
        if (pin_ && std::chrono::steady_clock::now() >= expiry_)
            pin_.reset();
    }
}

}  // namespace torvel::digest
