// A key that asks for the PIN at every signature (CKA_ALWAYS_AUTHENTICATE, enforced by SoftHSM2):
// a login's PIN serves the next signature and no other, and is kept no longer than that.
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "components/digest/signature_pin.h"
#include "tests/digest/component_fixture.h"

namespace torvel::test {
namespace {

constexpr char kLogInAgain[] = "The key needs the PIN for every signature: log in again";

using AlwaysAuthenticate = ComponentTest;

TEST_F(AlwaysAuthenticate, EachLoginAuthorisesOneSignature) {
    Configure(kAlwaysToken);
    ASSERT_FALSE(Login(kPin).failed) << Error().message;
    const LONG certificate = Select();
    ASSERT_NE(certificate, 0) << Error().message;
    ASSERT_EQ(CertificateData(certificate), Tokens().always_certificate);
    const Bytes digest = Sha256("first");
    const LONG handle = MakeDigest(digest);
    EXPECT_TRUE(VerifiesWith(Tokens().always_certificate, digest, SignDigest(handle, certificate)))
        << Error().message;

    // The token's login still holds, but the PIN went with the signature it served.
    EXPECT_TRUE(SignDigest(handle, certificate).empty());
    EXPECT_EQ(Error().number, 9);
    EXPECT_EQ(Error().message, kLogInAgain);

    ASSERT_FALSE(Login(kPin).failed);
    const Bytes second = Sha256("second");
    EXPECT_TRUE(VerifiesWith(Tokens().always_certificate, second,
                             SignDigest(MakeDigest(second), certificate)))
        << Error().message;
}

TEST_F(AlwaysAuthenticate, WrongPinCostsOneTryAndLeavesNoEarlierPinBehind) {
    Configure(kAlwaysToken);
    ASSERT_FALSE(Login(kPin).failed);
    const LONG certificate = Select();
    ASSERT_NE(certificate, 0);

    // The failed login ends the earlier one (a renewal) and wipes its PIN: nothing tries again.
    const LastError wrong = Login("0000");
    EXPECT_EQ(wrong.number, 6);
    EXPECT_EQ(wrong.message.rfind("Wrong PIN", 0), 0u) << wrong.message;
    EXPECT_TRUE(SignDigest(MakeDigest(Sha256("x")), certificate).empty());
    EXPECT_EQ(Error().message, "Not logged in");

    // One try was spent: the right PIN still logs in and signs.
    ASSERT_FALSE(Login(kPin).failed) << Error().message;
    const Bytes digest = Sha256("after");
    EXPECT_TRUE(VerifiesWith(Tokens().always_certificate, digest,
                             SignDigest(MakeDigest(digest), certificate)))
        << Error().message;
}

TEST_F(AlwaysAuthenticate, OtherKeysSignAsOftenAsTheLoginHolds) {
    Configure(kRsaToken);
    ASSERT_FALSE(Login(kPin).failed);
    const LONG certificate = Select();
    for (const char* text : {"one", "two"}) {
        const Bytes digest = Sha256(text);
        EXPECT_TRUE(VerifiesWith(Tokens().rsa_certificate, digest,
                                 SignDigest(MakeDigest(digest), certificate)))
            << Error().message;
    }
}

TEST(SignaturePin, IsLockedTakenOnceAndWipedWhenItsTimeIsUp) {
    digest::SignaturePin kept(std::chrono::milliseconds(50));
    kept.Keep(std::string_view("1234"));
    auto taken = kept.Take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(std::string_view(taken->Bytes().data(), taken->Bytes().size()), "1234");
    EXPECT_TRUE(taken->Locked());
    EXPECT_FALSE(kept.Take());

    kept.Keep(std::string_view("5678"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kept.Held() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(kept.Held());
}

}  // namespace
}  // namespace torvel::test
