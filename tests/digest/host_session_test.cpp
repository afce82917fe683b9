// Whole sessions through the real executable, its component and a SoftHSM2 token.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>

#include "tests/digest/test_tokens.h"
#include "tests/support/host_conversation.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

// PEM private key that AnswerChallenge signs with; the path is joined at compile time, so
// TORVELHOST_SOURCE_DIR must be a string literal.
const std::string kDevKey = TORVELHOST_SOURCE_DIR "/tests/keys/challenge-dev-key.pem";

// One parsed answer of the host. Text and Message index members without looking first, and
// rapidjson asserts on a missing one, so check Code before reading a member that only a success or
// only a failure carries.
struct Reply {
    rapidjson::Document json;
    explicit Reply(const std::string& text) { json.Parse(text.c_str()); }
    std::string Text(const char* object, const char* member) const {
        return json[object][member].GetString();
    }
    // A reply without err_code counts as success and gives 0.
    int Code() const { return json.HasMember("err_code") ? json["err_code"].GetInt() : 0; }
    std::string Message() const { return json["err_msg"].GetString(); }
};

// A test calls Start first, then Ask as often as it needs, and ExpectCleanEnd last, since that
// ends the host.
class HostSession : public ::testing::Test {
  protected:
    // Starts the host; with a token, set up to use it through SoftHSM2's module, or through
    // the default module (p11-kit's proxy).
    void Start(const std::string& token = "", bool default_module = false) {
        if (!token.empty()) {
            std::filesystem::create_directories(config_.File("torvelhost"));
            // For the default module the settings name only the token and leave out "module", so
            // the component has to choose one itself.
            WriteFile(
                config_.File("torvelhost/digest.json"),
                default_module ? R"({"token":")" + token + R"("})" : SofthsmConfiguration(token));
        }
        // TokenHostEnvironment makes the test tokens on first use; tests without a token take the
        // plain environment and never run that script.
        host_ = std::make_unique<HostConversation>(
            token.empty() ? HostEnvironment(config_.path()) : TokenHostEnvironment(config_.path()),
            config_.File("stderr"));
    }
    Reply Ask(const std::string& request) { return Reply(host_->Ask(request)); }

    // Asks for a challenge and answers it with the development key, spoiled if asked.
    Reply AnswerChallenge(bool tamper) {
        const Reply challenge = Ask(R"({"reqGetChallenge":{"generation":1}})");
        const Bytes bytes = DecodeBase64(challenge.Text("replGetChallenge", "challenge"));
        EXPECT_EQ(bytes.size(), 32u);
        // The 32 challenge bytes are signed as they stand, in the place of a SHA-256 digest; they
        // are not hashed again.
        Bytes answer = SignWithPemKey(kDevKey, bytes);
        // Flipping one bit keeps the length and the base64 valid, so only the signature check can
        // refuse the answer.
        if (tamper)
            answer[7] ^= 0x20;
        return Ask(R"({"reqVerifyChallenge":{"generation":2,"encryptedChallenge":")" +
                   EncodeBase64(answer) + R"("}})");
    }

    // The host ended cleanly and wrote nothing besides its replies.
    void ExpectCleanEnd() {
        // Finish comes before the read, so that the file is compared after the host has ended.
        EXPECT_EQ(host_->Finish(), 0);
        EXPECT_EQ(ReadFile(config_.File("stderr")), ExpectedStandardError());
    }

    // Declared before host_, so it is destroyed after it: the settings folder outlives the host
    // that uses it.
    TempDir config_;
    std::unique_ptr<HostConversation> host_;
};

struct TokenCase {
    const char* label;
    const char* token;
    // A pointer to member, not the bytes: the cases are built when the tests are registered, and
    // the certificate is looked up through Tokens() only when a test runs.
    Bytes TestTokens::*certificate;
    const char* name;
    bool default_module = false;
};

class SigningSession : public HostSession, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(SigningSession, LoginCertificateAndSignatureThatOpenSslVerifies) {
    if (GetParam().default_module &&
        !std::filesystem::exists("/usr/share/p11-kit/modules/softhsm2.module")) {
        GTEST_SKIP() << "SoftHSM2 is not registered with p11-kit here";
    }
    Start(GetParam().token, GetParam().default_module);
    ASSERT_EQ(AnswerChallenge(false).Code(), 0);

    const Reply wrong = Ask(R"({"reqLogin":{"generation":3,"pin":"9999"}})");
    EXPECT_EQ(wrong.Code(), 7);
    // rfind from position 0 tests for a prefix, because the message may go on with a hint about
    // the tries left.
    EXPECT_EQ(wrong.Message().rfind("Wrong PIN", 0), 0u) << wrong.Message();
    EXPECT_EQ(Ask(R"({"reqLogin":{"generation":4,"pin":"1234"}})").Code(), 0);

    const Reply certificate = Ask(R"({"reqGetCert":{"generation":5}})");
    ASSERT_EQ(certificate.Code(), 0);
    const Bytes& expected = Tokens().*GetParam().certificate;
    EXPECT_EQ(DecodeBase64(certificate.Text("replGetCert", "data")), expected);
    EXPECT_EQ(certificate.Text("replGetCert", "name"), GetParam().name);

    const Bytes digest = Sha256("the document");
    const Reply signature = Ask(R"({"reqSign":{"generation":6,"digest":")" + EncodeBase64(digest) +
                                R"(","filename":"doc.pdf"}})");
    ASSERT_EQ(signature.Code(), 0);
    EXPECT_EQ(signature.Text("replSign", "filename"), "doc.pdf");
    EXPECT_TRUE(
        VerifiesWith(expected, digest, DecodeBase64(signature.Text("replSign", "signature"))));

    // "AAAA" is valid base64 for three zero bytes, so the refusal is about the length, hence "not
    // 3".
    const Reply short_digest = Ask(R"({"reqSign":{"generation":7,"digest":"AAAA"}})");
    EXPECT_EQ(short_digest.Code(), 2);
    EXPECT_EQ(short_digest.Message(), "A SHA-256 digest has 32 bytes, not 3");
    ExpectCleanEnd();
}

// The third case repeats the EC token through the default module. The labels become part of the
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, SigningSession,
    ::testing::Values(TokenCase{"Rsa", kRsaToken, &TestTokens::rsa_certificate, "Torvel Test rsa"},
                      TokenCase{"Ec", kEcToken, &TestTokens::ec_certificate, "Torvel Test ec"},
                      TokenCase{"EcThroughP11Kit", kEcToken, &TestTokens::ec_certificate,
                                "Torvel Test ec", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The key asks for the PIN at every signature: each reqLogin authorises one reqSign.
TEST_F(HostSession, KeyAskingForThePinAtEverySignatureSignsOncePerLogin) {
    Start(kAlwaysToken);
    ASSERT_EQ(AnswerChallenge(false).Code(), 0);
    const auto sign = [&](int generation, const Bytes& digest) {
        return Ask(R"({"reqSign":{"generation":)" + std::to_string(generation) + R"(,"digest":")" +
                   EncodeBase64(digest) + R"("}})");
    };
    const Bytes digest = Sha256("the document");
    // Each round uses three generations: login 3, signature 4, refused signature 5, then 6, 7 and
    // 8. The second round shows that a new login allows one more signature after a refusal.
    for (int generation : {3, 6}) {
        ASSERT_EQ(
            Ask(R"({"reqLogin":{"generation":)" + std::to_string(generation) + R"(,"pin":"1234"}})")
                .Code(),
            0);
        const Reply signature = sign(generation + 1, digest);
        ASSERT_EQ(signature.Code(), 0) << signature.Message();
        EXPECT_TRUE(VerifiesWith(Tokens().always_certificate, digest,
                                 DecodeBase64(signature.Text("replSign", "signature"))));
        const Reply again = sign(generation + 2, digest);
        EXPECT_NE(again.Code(), 0);
        EXPECT_EQ(again.Message(), "The key needs the PIN for every signature: log in again");
    }
    ExpectCleanEnd();
}

// A reqSign that fails uses up the kept PIN all the same: the next one does not sign with it.
TEST_F(HostSession, FailedSignatureUsesUpTheKeptPin) {
    Start(kAlwaysToken);
    ASSERT_EQ(AnswerChallenge(false).Code(), 0);
    const std::string good_digest = EncodeBase64(Sha256("the document"));
    // Each entry makes reqSign fail for a different reason. Replacing the first two characters
    // with "!!" keeps the 44 characters of a 32-byte digest, so the alphabet is wrong and not the
    // length. The last entry has a good digest and fails because a new challenge is still
    // unanswered.
    const struct {
        const char* label;
        std::string digest;
        bool new_challenge;
    } failures[] = {
        {"digest of 20 bytes", EncodeBase64(Bytes(20, 7)), false},
        {"digest not base64", "!!" + good_digest.substr(2), false},
        {"challenge asked for again", good_digest, true},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.label);
        ASSERT_EQ(Ask(R"({"reqLogin":{"generation":3,"pin":"1234"}})").Code(), 0);
        if (failure.new_challenge) {
            ASSERT_EQ(Ask(R"({"reqGetChallenge":{"generation":4}})").Code(), 0);
        }
        EXPECT_NE(
            Ask(R"({"reqSign":{"generation":5,"digest":")" + failure.digest + R"("}})").Code(), 0);
        // The open challenge must be answered before the next reqSign; otherwise that would be
        // refused for the challenge and prove nothing about the kept PIN.
        if (failure.new_challenge) {
            ASSERT_EQ(AnswerChallenge(false).Code(), 0);
        }
        const Reply next = Ask(R"({"reqSign":{"generation":6,"digest":")" + good_digest + R"("}})");
        EXPECT_NE(next.Code(), 0);
        EXPECT_EQ(next.Message(), "The key needs the PIN for every signature: log in again");
    }
    ExpectCleanEnd();
}

// The settings choose the module that is loaded: settings others may change are not read.
TEST_F(HostSession, SettingsOthersMayChangeAreNotRead) {
    Start(kRsaToken);
    // Start was needed only to write the settings. Its host is ended before the permissions
    // change, and before a second host gets the same stderr file.
    host_.reset();
    // permissions() sets the mode exactly, whatever the umask. The settings file itself is left
    // alone: the folder alone is the reason for the refusal.
    std::filesystem::permissions(config_.File("torvelhost"), std::filesystem::perms(0777));
    host_ = std::make_unique<HostConversation>(TokenHostEnvironment(config_.path()),
                                               config_.File("stderr"));
    const Reply refused = Ask(R"({"reqGetChallenge":{"generation":1}})");
    EXPECT_EQ(refused.Code(), 2);
    EXPECT_EQ(refused.Message(), "Cannot use the settings file " +
                                     config_.File("torvelhost/digest.json") + ": the folder " +
                                     config_.File("torvelhost") + " may be changed by others");
    ExpectCleanEnd();
}

TEST_F(HostSession, TamperedChallengeAnswerIsRefused) {
    Start();
    const Reply refused = AnswerChallenge(true);
    EXPECT_EQ(refused.Code(), 6);
    EXPECT_EQ(refused.Message(), "Error verifying challenge");
    // The host keeps answering after the refused challenge, but a login now fails with a code of
    // its own.
    EXPECT_EQ(Ask(R"({"reqLogin":{"generation":3,"pin":"1234"}})").Code(), 5);
    ExpectCleanEnd();
}

TEST_F(HostSession, DocumentPiecesAreAppendedAndReadBack) {
    Start();
    Bytes document(300000);
    for (std::size_t i = 0; i < document.size(); ++i)
        document[i] = static_cast<std::uint8_t>(i * 7);
    // Not a multiple of 3, so both pieces end in base64 padding: 100001 bytes leave a remainder of
    // 2 ("="), the other 199999 a remainder of 1 ("=="). Each piece must therefore be decoded by
    // itself before it is appended.
    const std::size_t split = 100001;
    for (auto [from, to] : {std::pair{std::size_t{0}, split}, {split, document.size()}}) {
        const Bytes piece(document.begin() + static_cast<std::ptrdiff_t>(from),
                          document.begin() + static_cast<std::ptrdiff_t>(to));
        ASSERT_EQ(Ask(R"({"reqAppendBuffer":{"data":")" + EncodeBase64(piece) + R"("}})").Code(),
                  0);
    }
    const Reply invalid = Ask(R"({"reqAppendBuffer":{"data":"QUJD!"}})");
    EXPECT_EQ(invalid.Code(), 2);
    EXPECT_EQ(invalid.Message(), "The text is not valid base64");

    // Still 300000: the invalid piece added nothing, not even the three bytes that "QUJD" alone
    // would give.
    const Reply size = Ask(R"({"reqBufferSize":{}})");
    EXPECT_EQ(size.json["replBufferSize"]["size"].GetInt(), 300000);
    const Reply read = Ask(R"({"reqReadBuffer":{"offset":0,"size":300000}})");
    EXPECT_EQ(DecodeBase64(read.Text("replReadBuffer", "data")), document);
    ExpectCleanEnd();
}

}  // namespace
}  // namespace torvel::test
