// Signing documents on SoftHSM2 tokens into CMS that OpenSSL verifies, and what the user is
// told when it cannot be done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "components/pkcs11/tokens.h"
#include "components/signing_control/token_signer.h"
#include "tests/digest/test_tokens.h"
#include "tests/pdf/cms_check.h"

namespace torvel::test {
namespace {

using signing_control::CertificateFilter;
using signing_control::TokenSigner;
using ::testing::HasSubstr;

// Each call builds a new signer, so a test case inherits nothing from the signer object of the
// case before it.
TokenSigner SignerFor(const std::string& token) {
    return TokenSigner({Tokens().module, token});
}

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The document is a std::string rather than a C string because its bytes may include zeros:
// std::string("binary\0data", 11) keeps all 11 bytes, while a plain literal would end after
// "binary".
struct SignCase {
    const char* name;
    const char* token;
    std::string document;
    bool detached;
};

class TokenSigning : public ::testing::TestWithParam<SignCase> {};

// Each case signs once with the right PIN and no filter, then has the CMS verified against the
// certificate expected for that token. The first check is an ASSERT because the later ones read a
// result that exists only on success.
TEST_P(TokenSigning, GivesCmsThatOpensslVerifies) {
    const SignCase& c = GetParam();
    TokenSigner signer = SignerFor(c.token);
    const Bytes document = ToBytes(c.document);
    auto result = signer.Sign(std::string_view(kPin), document, c.detached, {});
    ASSERT_TRUE(result.Ok()) << result.error().message;
    // The token names are compared as text: wrapping one side in std::string avoids comparing two
    // pointers. A token other than the EC and always-authenticate ones falls through to the RSA
    // certificate, so a new token in the table needs its own branch here.
    const Bytes& expected_certificate = c.token == std::string(kEcToken) ? Tokens().ec_certificate
                                        : c.token == std::string(kAlwaysToken)
                                            ? Tokens().always_certificate
                                            : Tokens().rsa_certificate;
    EXPECT_EQ(result->certificate, expected_certificate);

    const Bytes cms = result->cms.Joined();
    // A detached signature carries no document, so the verifier has to be handed it. For an
    // attached one it gets only the CMS, and the content compared below must then come out of the
    // CMS itself.
    const CmsCheck check = c.detached ? VerifyCms(cms, expected_certificate, std::span(document))
                                      : VerifyCms(cms, expected_certificate);
    EXPECT_TRUE(check.verified) << check.output;
    EXPECT_EQ(check.content, document);
    // Verification alone would not show that the requested form was produced, so the presence of
    // the content is checked separately, in both directions.
    EXPECT_EQ(HoldsContent(cms), !c.detached);
    EXPECT_TRUE(HasSigningTime(cms));
}

// The large documents start at 1 << 24 = 16,777,216 bytes, the first size whose DER length needs
// four bytes, as three reach only 16,777,215. The name of each case becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenSigning,
    ::testing::Values(SignCase{"Rsa", kRsaToken, "%PDF-1.4 a document\n\x01\x02", false},
                      SignCase{"RsaDetached", kRsaToken, "detached text", true},
                      SignCase{"Ec", kEcToken, std::string("binary\0data", 11), false},
                      // The key asks for the PIN at every signature.
                      SignCase{"AlwaysAuthenticate", kAlwaysToken, "qualified", false},
                      SignCase{"EmptyDocument", kRsaToken, "", false},
                      // Every length around the content takes four bytes.
                      SignCase{"LargeAttached", kRsaToken, std::string((1 << 24) + 1, 'L'), false},
                      SignCase{"LargeDetached", kRsaToken, std::string(1 << 24, 'D'), true}),
    [](const auto& info) { return info.param.name; });

// Each case changes one thing from a signing that works, so the message can have only that cause.
// The filter case, for instance, uses the RSA token and the right PIN, which sign without trouble
// under an empty filter in the table above.
TEST(TokenSigningErrors, SayWhatTheUserCanDo) {
    struct Case {
        const char* name;
        const char* token;
        std::string pin;
        CertificateFilter filter;
        const char* message;
    };
    const Case cases[] = {
        {"wrong PIN", kRsaToken, "9999", {}, "Wrong PIN"},
        {"empty PIN", kRsaToken, "", {}, "Enter your PIN"},
        {"no keys on the token", kEmptyToken, kPin, {}, "No signing certificate on the token"},
        {"filter offers nothing",
         kRsaToken,
         kPin,
         {{0x8000}},
         "No signing certificate on the token"},
        {"token absent", "Torvel Missing", kPin, {}, "No token found: insert your card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TokenSigner signer = SignerFor(c.token);
        const Bytes document = ToBytes("text");
        const auto result = signer.Sign(c.pin, document, false, c.filter);
        ASSERT_FALSE(result.Ok());
        // Only a part of the message is matched, so further detail around the expected words does
        // not fail the test.
        EXPECT_THAT(result.error().message, HasSubstr(c.message));
    }
}

// SigningCertificate takes no PIN, so the first call has to choose without a login. Its answer is
// compared with the certificate that signing really used, and the question is repeated afterwards
// to show that signing did not change the choice.
TEST(TokenSigningCertificate, IsTheOneSigningUsesEvenBeforeLogin) {
    // The EC certificate pairs with its key only by the public key, which the token shows
    // only after login; before it the ranking of the certificates stands in.
    for (const char* token : {kRsaToken, kEcToken}) {
        SCOPED_TRACE(token);
        TokenSigner signer = SignerFor(token);
        const auto before = signer.SigningCertificate({{0x8180}});
        ASSERT_TRUE(before.Ok()) << before.error().message;
        const auto signed_document = signer.Sign(std::string_view(kPin), ToBytes("x"), false, {});
        ASSERT_TRUE(signed_document.Ok()) << signed_document.error().message;
        EXPECT_EQ(*before, signed_document->certificate);
        const auto after = signer.SigningCertificate({{0x8180}});
        ASSERT_TRUE(after.Ok());
        EXPECT_EQ(*after, signed_document->certificate);
    }
}

// The PIN serves one signature: the token's login, which every session of the process shares,
// is as the signer found it once the token has signed (before a timestamp is asked for) and
// afterwards, whether signing worked or not.
TEST(TokenSigningLogin, IsLeftAsItWasFound) {
    auto module = pkcs11::Module::Load(Tokens().module);
    ASSERT_TRUE(module.Ok()) << module.error().message;
    const auto token = pkcs11::ChooseToken(*module, kRsaToken);
    ASSERT_TRUE(token.Ok()) << token.error().message;
    // PKCS#11 shares the login state of a token among all sessions of one application, so this
    // second session sees what the signer does to the login without having a part in the signing.
    auto observer = pkcs11::Session::Open(*module, token->slot);
    ASSERT_TRUE(observer.Ok()) << observer.error().message;
    struct Case {
        bool logged_in_before;
        const char* pin;
    };
    for (const Case c : {Case{false, kPin}, Case{false, "9999"}, Case{true, kPin}}) {
        SCOPED_TRACE(std::string(c.logged_in_before ? "logged in before, PIN " : "PIN ") + c.pin);
        if (c.logged_in_before) {
            ASSERT_FALSE(observer->Login(std::string_view(kPin), false).Failed());
        }
        TokenSigner signer = SignerFor(kRsaToken);
        const Bytes document = ToBytes("x");
        // This stays empty if the timestamp step is never reached, which differs from reaching it
        // and finding the token logged out (false).
        std::optional<bool> logged_in_at_timestamp;
        // Passing its own builder lets the test place a probe at the moment a timestamp would be
        // fetched, after the token has signed. The probe returns an empty timestamp as a success,
        // so it does not make the signing fail.
        const auto make = [&](std::span<const std::uint8_t> certificate,
                              const signing_control::DigestSigner& sign) {
            return signing_control::MakeSignedData(
                document, certificate, false, sign,
                [&](std::span<const std::uint8_t>) -> pkcs11::Result<Bytes> {
                    logged_in_at_timestamp = observer->LoggedIn();
                    return Bytes();
                });
        };
        const bool right_pin = c.pin == std::string(kPin);
        EXPECT_EQ(signer.Sign(std::string_view(c.pin), {}, make).Ok(), right_pin);
        // With the wrong PIN the signing must stop before the timestamp step, hence nullopt. With
        // the right one the login must already be back to its earlier state: false in the first
        // case, true in the third.
        EXPECT_EQ(logged_in_at_timestamp,
                  right_pin ? std::optional(c.logged_in_before) : std::nullopt);
        EXPECT_EQ(observer->LoggedIn(), c.logged_in_before);
        // This ends the login that the third case made. In the first two cases nobody is logged in
        // at this point, so the call must also succeed without a login.
        ASSERT_FALSE(observer->Logout().Failed());
    }
}

}  // namespace
}  // namespace torvel::test
