// A CDigest created in this process through the component runtime, as the host creates it,
// with small helpers around the calls the tests make.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "contracts/idigest.h"
#include "platform/com_ptr.h"
#include "platform/text.h"
#include "tests/digest/test_tokens.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

namespace torvel::test {

// A copy of the component's error state. Later calls replace that state, so a test that needs an
// earlier error keeps one of these.
struct LastError {
    bool failed = false;
    LONG number = 0;
    std::string message;
};

class ComponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both variables are set before the component is created, because a new instance loads its
        // settings at once. The settings folder is a fresh temporary one, so neither the machine's
        // settings nor another test's reach it.
        components_.emplace("TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR);
        config_.emplace("XDG_CONFIG_HOME", config_home_.path());
        CoInitialize(nullptr);
        digest_ = Create();
        ASSERT_TRUE(digest_);
    }
    void TearDown() override {
        digest_.Reset();
        CoUninitialize();
    }

    // Independent of digest_, so a test can run a second instance beside it. On failure it records
    // the error and returns what it has; SetUp then stops on the null pointer.
    static ComPtr<IDigest> Create() {
        ComPtr<IDigest> digest;
        EXPECT_EQ(
            CoCreateInstance(CLSID_CDigest, nullptr, CLSCTX_ALL, IID_IDigest, digest.PutVoid()),
            S_OK);
        return digest;
    }

    LastError Error(IDigest* digest = nullptr) {
        LONG failed = 0;
        LONG number = 0;
        Bstr message;
        // Component calls return S_OK even when their work failed, so the outcome is read from
        // these values and not from the status.
        EXPECT_EQ(
            (digest ? digest : digest_.Get())->QueryLastError(&failed, &number, message.Put()),
            S_OK);
        return {failed != 0, number, WideToAnsi(message.View())};
    }

    void Configure(const std::string& token) {
        Tokens();
        ASSERT_EQ(digest_->SetConfiguration(Bstr(AnsiToWide(SofthsmConfiguration(token))).Get()),
                  S_OK);
        ASSERT_FALSE(Error().failed) << Error().message;
    }

    LastError Login(const std::string& pin) {
        // Login is accepted in mode 0 and refused in mode 1, which Select sets, so each helper
        // sets its own mode first.
        EXPECT_EQ(digest_->SetMode(0), S_OK);
        EXPECT_EQ(digest_->LoginWithPin(Bstr(AnsiToWide(pin)).Get(), 10), S_OK);
        return Error();
    }

    // The handle SelectCertificate gives, 0 after an error.
    LONG Select(LONG* count = nullptr) {
        EXPECT_EQ(digest_->SetMode(1), S_OK);
        LONG certificate = 0;
        LONG found = 0;
        // With 1 as the second argument the selection needs this instance's login; with 0 it gives
        // a certificate without one.
        EXPECT_EQ(digest_->SelectCertificate(Bstr(u"").Get(), 1, &certificate, &found), S_OK);
        if (count)
            *count = found;
        return certificate;
    }

    Bytes CertificateData(LONG certificate) {
        Variant data = Variant::FromBytes({});
        EXPECT_EQ(digest_->GetCertificateData(certificate, data.Ptr()), S_OK);
        const auto view = ByteArrayView::Of(data.Get());
        // A result that holds no byte array becomes empty Bytes, so a refused call shows as
        // empty().
        return view ? Bytes(view->Bytes().begin(), view->Bytes().end()) : Bytes{};
    }

    LONG MakeDigest(std::span<const std::uint8_t> value) {
        LONG digest = 0;
        // Kind 16 takes exactly 32 bytes, the length of a SHA-256 value; any other length leaves
        // the handle 0.
        EXPECT_EQ(digest_->CreateDigest(16, Variant::FromBytes(value).Get(), &digest), S_OK);
        return digest;
    }

    Bytes SignDigest(LONG digest, LONG certificate) {
        Variant signature = Variant::FromBytes({});
        EXPECT_EQ(digest_->SignDigest(digest, certificate, signature.Ptr()), S_OK);
        const auto view = ByteArrayView::Of(signature.Get());
        return view ? Bytes(view->Bytes().begin(), view->Bytes().end()) : Bytes{};
    }

    TempDir config_home_;
    std::optional<EnvGuard> components_;
    std::optional<EnvGuard> config_;
    ComPtr<IDigest> digest_;
};

}  // namespace torvel::test
