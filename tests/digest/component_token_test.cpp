// CDigest against real SoftHSM2 tokens: login, certificate selection, signing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/digest/component_fixture.h"

namespace torvel::test {
namespace {

using TokenComponent = ComponentTest;

TEST_F(TokenComponent, LoginRefusesWrongAndEmptyPinsAndAcceptsTheRightOne) {
    Configure(kRsaToken);
    const LastError wrong = Login("0000");
    EXPECT_TRUE(wrong.failed);
    EXPECT_EQ(wrong.number, 6);
    // A search that may only start at position 0 tests for a prefix, so the text after "Wrong PIN"
    // is free to vary.
    EXPECT_EQ(wrong.message.rfind("Wrong PIN", 0), 0u) << wrong.message;

    const LastError empty = Login("");
    EXPECT_EQ(empty.message, "Enter your PIN");

    EXPECT_FALSE(Login(kPin).failed) << Error().message;
    // Renewing the login checks the PIN again rather than keeping the earlier login.
    EXPECT_TRUE(Login("0000").failed);
}

TEST_F(TokenComponent, LoginNeedsLoginMode) {
    Configure(kRsaToken);
    // The fixture's Login would switch to mode 0 first, so LoginWithPin is called directly to
    // reach it in mode 1.
    ASSERT_EQ(digest_->SetMode(1), S_OK);
    ASSERT_EQ(digest_->LoginWithPin(Bstr(u"1234").Get(), 10), S_OK);
    EXPECT_TRUE(Error().failed);
}

TEST_F(TokenComponent, SelectionBeforeLoginAsksForIt) {
    Configure(kRsaToken);
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(Error().message, "Not logged in");
}

TEST_F(TokenComponent, SelectsTheNonRepudiationCertificateAndGivesTheTokensBytes) {
    Configure(kRsaToken);
    ASSERT_FALSE(Login(kPin).failed);
    LONG count = 0;
    const LONG certificate = Select(&count);
    ASSERT_NE(certificate, 0) << Error().message;
    // The second certificate expires later but only allows digital signatures.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CertificateData(certificate), Tokens().rsa_certificate);
    // The same certificate keeps its handle.
    EXPECT_EQ(Select(), certificate);
}

// PKCS#11 shares a login among every session of the process, so another party's login (here a
// second instance, as the signing control in the same process) shows the keys to this one too.
TEST_F(TokenComponent, OnlyItsOwnLoginLetsAnInstanceUseTheKeys) {
    // Configure, Login and Select of the fixture act on digest_, so the second instance is driven
    // by hand, on the same token.
    Configure(kRsaToken);
    ComPtr<IDigest> other = Create();
    ASSERT_EQ(other->SetConfiguration(Bstr(AnsiToWide(SofthsmConfiguration(kRsaToken))).Get()),
              S_OK);
    const auto other_login = [&](const char* pin) {
        EXPECT_EQ(other->SetMode(0), S_OK);
        EXPECT_EQ(other->LoginWithPin(Bstr(AnsiToWide(pin)).Get(), 10), S_OK);
        // Each instance keeps its own last error, so the question must go to the one that made the
        // call.
        return Error(other.Get());
    };
    ASSERT_FALSE(other_login(kPin).failed);

    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(Error().message, "Not logged in");
    // A certificate of the token needs no key; signing with it does.
    LONG certificate = 0;
    LONG count = 0;
    // Passing 0 gives a certificate handle without a login, which lets the test get past selection
    // and see SignDigest itself refuse.
    ASSERT_EQ(digest_->SelectCertificate(Bstr(u"").Get(), 0, &certificate, &count), S_OK);
    ASSERT_NE(certificate, 0) << Error().message;
    const LONG digest = MakeDigest(Sha256("x"));
    EXPECT_TRUE(SignDigest(digest, certificate).empty());
    EXPECT_EQ(Error().number, 9);
    EXPECT_EQ(Error().message, "Not logged in");

    ASSERT_FALSE(Login(kPin).failed);
    // An RSA signature is as long as the modulus, so 256 bytes means a 2048-bit key (2048 / 8).
    EXPECT_EQ(SignDigest(digest, certificate).size(), 256u) << Error().message;
    // A wrong PIN elsewhere ends the token's login; a login that comes back is not ours.
    EXPECT_TRUE(other_login("0000").failed);
    EXPECT_EQ(Select(), 0);
    // After this login the token shows its keys to the whole process again, yet Select still gives
    // 0: the instance must remember that its own login ended, not merely look at the token's
    // state.
    ASSERT_FALSE(other_login(kPin).failed);
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(Error().message, "Not logged in");
}

struct SigningCase {
    const char* token;
    // A pointer to a member rather than the bytes: the cases are built while the tests are
    // registered, and the certificate is read from Tokens() only when a test runs.
    Bytes TestTokens::*certificate;
};

// ComponentTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring a second Test base.
class Signing : public ComponentTest, public ::testing::WithParamInterface<SigningCase> {};

TEST_P(Signing, SignatureVerifiesWithOpenSslAndWithTheComponent) {
    Configure(GetParam().token);
    ASSERT_FALSE(Login(kPin).failed) << Error().message;
    const LONG certificate = Select();
    ASSERT_NE(certificate, 0) << Error().message;
    // Applies the member pointer of the case: for the first one this is Tokens().rsa_certificate.
    const Bytes& der = Tokens().*GetParam().certificate;
    ASSERT_EQ(CertificateData(certificate), der);

    const Bytes value = Sha256("a document");
    const LONG digest = MakeDigest(value);
    Bytes signature = SignDigest(digest, certificate);
    ASSERT_FALSE(Error().failed) << Error().message;
    EXPECT_TRUE(VerifiesWith(der, value, signature));

    // The call answers 0 for a valid signature and 1 for one that does not match; starting at -1
    // keeps a call that writes nothing from passing.
    LONG result = -1;
    ASSERT_EQ(
        digest_->VerifySignature(certificate, digest, Variant::FromBytes(signature).Get(), &result),
        S_OK);
    EXPECT_EQ(result, 0);
    // One changed bit keeps the length as it was, so the refusal must come from the signature
    // check and not from a size check. In a 256-byte signature the byte at index 128 changes.
    signature[signature.size() / 2] ^= 0x01;
    ASSERT_EQ(
        digest_->VerifySignature(certificate, digest, Variant::FromBytes(signature).Get(), &result),
        S_OK);
    EXPECT_EQ(result, 1);
    // A signature that does not match is an answer and not a failure: result is 1 and no error is
    // flagged.
    EXPECT_FALSE(Error().failed);
}

// The names go by position: index 0 is "Rsa" and everything after it "Ec". A third case would
// repeat "Ec", and GoogleTest refuses duplicate names, so the naming has to grow with the list.
INSTANTIATE_TEST_SUITE_P(Keys, Signing,
                         ::testing::Values(SigningCase{kRsaToken, &TestTokens::rsa_certificate},
                                           SigningCase{kEcToken, &TestTokens::ec_certificate}),
                         [](const auto& info) { return info.index == 0 ? "Rsa" : "Ec"; });

TEST_F(TokenComponent, EcdsaComesAsRawValueWithOptionOne) {
    Configure(kEcToken);
    ASSERT_EQ(digest_->SetOption(1, Variant::FromLong(1).Get()), S_OK);
    ASSERT_FALSE(Login(kPin).failed);
    const LONG certificate = Select();
    const Bytes value = Sha256("raw");
    const LONG digest = MakeDigest(value);
    const Bytes signature = SignDigest(digest, certificate);
    // The raw form is the two numbers r and s side by side, 32 + 32 = 64 bytes for a 256-bit
    // curve. A DER signature would add tags and lengths and vary in size.
    ASSERT_EQ(signature.size(), 64u);
    LONG result = -1;
    // The option is still set, so this shows that checking accepts the same raw form that signing
    // produced.
    digest_->VerifySignature(certificate, digest, Variant::FromBytes(signature).Get(), &result);
    EXPECT_EQ(result, 0);
}

TEST_F(TokenComponent, TokenWithoutKeysHasNoSigningCertificate) {
    Configure(kEmptyToken);
    // The login succeeds on a token without keys, so the error that follows is about the missing
    // certificate and not about the login.
    ASSERT_FALSE(Login(kPin).failed);
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(Error().number, 10);
    EXPECT_EQ(Error().message, "No signing certificate on the token");
}

TEST_F(TokenComponent, AbsentTokenAsksForTheCard) {
    // Naming a token that is not there is no configuration error, since Configure asserts that
    // none is flagged. The absence shows at login, and the message carries the configured name in
    // brackets.
    Configure("Not Inserted");
    const LastError error = Login(kPin);
    EXPECT_EQ(error.number, 5);
    EXPECT_EQ(error.message, "No token found: insert your card (Not Inserted)");
}

TEST_F(TokenComponent, CertificatesOfTheTokenCannotSignWithoutItsKeyAndLoadedOnesNever) {
    Configure(kRsaToken);
    LONG loaded = 0;
    ASSERT_EQ(digest_->LoadCertificate(Variant::FromBytes(Tokens().ec_certificate).Get(), &loaded),
              S_OK);
    const LONG digest = MakeDigest(Sha256("x"));
    // No login was made, yet the message is not "Not logged in": a certificate that did not come
    // from the token is refused before the login is looked at.
    SignDigest(digest, loaded);
    EXPECT_EQ(Error().message, "No signing certificate on the token");
}

TEST_F(TokenComponent, DefaultModuleReachesTokensRegisteredWithP11Kit) {
    Tokens();
    if (!std::filesystem::exists("/usr/share/p11-kit/modules/softhsm2.module")) {
        // Registration belongs to the machine and not to the test, so its absence skips the test
        // rather than failing it.
        GTEST_SKIP() << "SoftHSM2 is not registered with p11-kit here";
    }
    // Only a token is named here; with no module given, the component has to find the token
    // through its default one.
    ASSERT_EQ(digest_->SetConfiguration(Bstr(u"{\"token\":\"Torvel EC\"}").Get()), S_OK);
    ASSERT_FALSE(Login(kPin).failed) << Error().message;
    const LONG certificate = Select();
    ASSERT_EQ(CertificateData(certificate), Tokens().ec_certificate);
    const Bytes value = Sha256("through the proxy");
    EXPECT_TRUE(
        VerifiesWith(Tokens().ec_certificate, value, SignDigest(MakeDigest(value), certificate)));
}

// The module named in the settings runs with the token's secrets at hand: one that others may
// replace is not loaded, and the error says why.
TEST_F(TokenComponent, ModuleOthersMayChangeIsRefused) {
    Tokens();
    TempDir folder;
    const std::string module = folder.File("libsofthsm2.so");
    // A copy of the working module, so the folder's permissions are the one thing that can cause
    // the refusal.
    std::filesystem::copy_file(TORVEL_SOFTHSM_MODULE, module);
    // Mode 0777 lets everyone write to the folder. Whoever can do that can replace the file in it,
    // whatever the file's own permissions are.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0777));
    ASSERT_EQ(digest_->SetConfiguration(
                  Bstr(AnsiToWide(R"({"module":")" + module + R"(","token":")" + kRsaToken + "\"}"))
                      .Get()),
              S_OK);
    // The refusal is looked for at login, the first step here that needs the module.
    const LastError error = Login(kPin);
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.message, "Cannot use the PKCS#11 module " + module + ": the folder " +
                                 folder.path() + " may be changed by others");
}

TEST_F(TokenComponent, ConfigureRemembersTheTokenAndCommitPersistsIt) {
    Tokens();
    // The text names a module and no token, so a token name found in the configuration afterwards
    // was put there by Configure.
    ASSERT_EQ(digest_->SetConfiguration(
                  Bstr(AnsiToWide(R"({"module":")" + Tokens().module + R"("})")).Get()),
              S_OK);
    ASSERT_EQ(digest_->Configure(), S_OK);
    ASSERT_FALSE(Error().failed) << Error().message;
    Bstr configuration;
    digest_->GetConfiguration(configuration.Put());
    const std::string text = WideToAnsi(configuration.View());
    // A token with certificates is preferred over the empty one; which of those comes first
    // depends on the order in which the module lists its slots.
    EXPECT_TRUE(text.find(kRsaToken) != std::string::npos ||
                text.find(kEcToken) != std::string::npos ||
                text.find(kAlwaysToken) != std::string::npos)
        << text;

    ASSERT_EQ(digest_->CommitConfiguration(), S_OK);
    ASSERT_FALSE(Error().failed) << Error().message;
    // The file holds the same text that GetConfiguration gives, plus a newline; the new instance
    // below reads it back without that newline.
    EXPECT_EQ(ReadFile(config_home_.File("torvelhost/digest.json")), text + "\n");
    ComPtr<IDigest> next = Create();
    Bstr reloaded;
    next->GetConfiguration(reloaded.Put());
    EXPECT_EQ(WideToAnsi(reloaded.View()), text);
}

TEST_F(TokenComponent, BrokenSettingsFileIsTheFirstErrorOfANewInstance) {
    std::filesystem::create_directories(config_home_.File("torvelhost"));
    // Well-formed JSON with a value of the wrong type: module must be text, not a number.
    WriteFile(config_home_.File("torvelhost/digest.json"), "{\"module\": 7}");
    // The instance from SetUp was created before the file existed, so a new one is needed. No
    // other call comes before Error, so the error can only stem from loading the settings.
    ComPtr<IDigest> next = Create();
    const LastError error = Error(next.Get());
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.number, 3);
    EXPECT_NE(error.message.find("digest.json"), std::string::npos) << error.message;
}

TEST_F(TokenComponent, InvalidConfigurationTextKeepsTheConfiguration) {
    Configure(kRsaToken);
    Bstr before;
    digest_->GetConfiguration(before.Put());
    // Three ways to be wrong: text that breaks off, JSON that is not an object, and an object
    // whose token is not text.
    for (const char16_t* text : {u"{", u"[]", u"{\"token\":1}"}) {
        ASSERT_EQ(digest_->SetConfiguration(Bstr(text).Get()), S_OK);
        EXPECT_EQ(Error().number, 3);
    }
    Bstr after;
    digest_->GetConfiguration(after.Put());
    EXPECT_EQ(after.View(), before.View());
}

}  // namespace
}  // namespace torvel::test
