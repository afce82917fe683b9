// reqInteractiveSign through the real executable on an X server in memory, used as a person
// would: the PIN typed, Enter to sign, Enter for OK; or Escape to give up; and what the PIN
// typed there leaves behind for the page's later requests. Keys are real X input events.
// Skipped when Xvfb cannot start.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "components/digest/settings.h"
#include "tests/digest/test_tokens.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/long_term_checks.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_conversation.h"
#include "tests/support/host_process.h"
#include "tests/support/process_memory.h"
#include "tests/support/x_server.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;

constexpr char kXdotool[] = "/usr/bin/xdotool";
// How long one xdotool call may take, the wait for the dialog included: a loaded machine has
// taken over 20 s.
constexpr auto kXdotoolPatience = std::chrono::seconds(90);
constexpr char kPrlimit[] = "/usr/bin/prlimit";
constexpr char kTwoGiB[] = "2147483648";

struct Session {
    std::vector<std::string> replies;
    std::string errors;
    bool timed_out = false;
    int status = 0;
};

class KeyboardSigning : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(kXdotool, X_OK) == 0)
            server_ = XServer::Start();
        if (!server_)
            GTEST_SKIP() << "Xvfb or xdotool is missing here";
        Tokens();
        config_env_.emplace("XDG_CONFIG_HOME", config_home_.path());
        ASSERT_EQ(digest::SaveSettings({Tokens().module, kRsaToken}), "");
    }

    ProcessResult Xdotool(std::vector<std::string> arguments) {
        return RunProcess(kXdotool, "",
                          {.arguments = std::move(arguments),
                           .environment = {{"DISPLAY", server_->display()}},
                           .timeout = kXdotoolPatience});
    }

    // The host's environment: the dialog on our X server, the component and the test tokens.
    std::map<std::string, std::string> HostEnvironment() const {
        return {{"DISPLAY", server_->display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"TORVELHOST_COMPONENT_PATH", TORVELHOST_BUILD_DIR},
                {"XDG_CONFIG_HOME", config_home_.path()},
                {"SOFTHSM2_CONF", Tokens().softhsm_conf}};
    }

    // The user, on a thread of its own until the object goes: waits for the dialog, gives it
    // the input focus as a window manager would, types `pin` and Enter, and then presses
    // `key` every half second.
    class User {
      public:
        User(KeyboardSigning& test, std::string pin, std::string key)
            : thread_([&test, this, pin = std::move(pin), key = std::move(key)] {
                  const ProcessResult found =
                      test.Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Brellin$"});
                  const std::string window = found.out.substr(0, found.out.find('\n'));
                  if (window.empty())
                      return;
                  test.Xdotool({"windowfocus", "--sync", window});
                  if (!pin.empty()) {
                      test.Xdotool({"type", "--delay", "40", pin});
                      test.Xdotool({"key", "Return"});
                  }
                  while (!finished_) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(500));
                      if (!finished_)
                          test.Xdotool({"key", key});
                  }
              }) {}
        ~User() {
            finished_ = true;
            thread_.join();
        }

      private:
        std::atomic<bool> finished_{false};
        std::thread thread_;
    };

    // Runs the host over `requests` while the user types `pin` into the dialog and then
    // presses `key` until the host has finished.
    // With `memory_limit`, the host runs with that much address space at most.
    Session Run(const std::vector<std::string>& requests, const std::string& pin,
                const std::string& key, const std::string& memory_limit = "") {
        std::string input;
        for (const std::string& request : requests)
            input += Frame(request);
        ProcessOptions options{.arguments = {"chrome-extension://test/"},
                               .environment = HostEnvironment(),
                               .unset = {"WAYLAND_DISPLAY"},
                               .timeout = std::chrono::seconds(60)};
        std::string program = HostExecutable();
        if (!memory_limit.empty()) {
            options.arguments.insert(options.arguments.begin(),
                                     {"--as=" + memory_limit, "--", program});
            program = kPrlimit;
        }
        ProcessResult result;
        {
            const User user(*this, pin, key);
            result = RunProcess(program, input, options);
        }
        return {Unframe(result.out), result.err, result.timed_out, result.status};
    }

    std::unique_ptr<XServer> server_;
    TempDir config_home_;
    std::optional<EnvGuard> config_env_;
};

std::string Append(const Bytes& document) {
    return R"({"reqAppendBuffer":{"generation":1,"data":")" + EncodeBase64(document) + "\"}}";
}
const std::string kSign = R"({"reqInteractiveSign":{"generation":5}})";
const std::string kSize = R"({"reqBufferSize":{"generation":6}})";
const std::string kRead = R"({"reqReadBuffer":{"generation":7,"offset":0,"size":1000000}})";

// The text of a reply's member `name`, empty when it has none.
std::string TextOf(const std::string& reply, const std::string& name) {
    const std::string start = "\"" + name + "\":\"";
    const auto from = reply.find(start);
    if (from == std::string::npos)
        return {};
    const auto begin = from + start.size();
    return reply.substr(begin, reply.find('"', begin) - begin);
}

// The base64 data of a replReadBuffer reply.
Bytes DataOf(const std::string& reply) {
    return DecodeBase64(TextOf(reply, "data"));
}

TEST_F(KeyboardSigning, PinEnterAndEnterSign) {
    const std::string text = "Order 42: one signing control.\n";
    const Bytes document(text.begin(), text.end());
    const Session session = Run({Append(document), kSign, kSize, kRead}, "1234", "Return");
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.replies.size(), 4u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"replInteractiveSign":{"generation":5}})");
    const Bytes cms = DataOf(session.replies[3]);
    EXPECT_EQ(session.replies[2],
              R"({"replBufferSize":{"generation":6,"size":)" + std::to_string(cms.size()) + "}}");
    const CmsCheck check = VerifyCms(cms, Tokens().rsa_certificate);
    EXPECT_TRUE(check.verified) << check.output;
    EXPECT_EQ(check.content, document);
}

// A key that asks for the PIN at every signature signs with the PIN typed into the dialog.
TEST_F(KeyboardSigning, KeyAskingForThePinAtEverySignatureSigns) {
    ASSERT_EQ(digest::SaveSettings({Tokens().module, kAlwaysToken}), "");
    const std::string text = "Signed with a qualified key.\n";
    const Bytes document(text.begin(), text.end());
    const Session session = Run({Append(document), kSign, kRead}, kPin, "Return");
    ASSERT_FALSE(session.timed_out);
    ASSERT_EQ(session.replies.size(), 3u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"replInteractiveSign":{"generation":5}})");
    const CmsCheck check = VerifyCms(DataOf(session.replies[2]), Tokens().always_certificate);
    EXPECT_TRUE(check.verified) << check.output;
    EXPECT_EQ(check.content, document);
}

TEST_F(KeyboardSigning, EscapeCancelsAndKeepsTheBuffer) {
    const Bytes document = {'%', 'P', 'D', 'F', '-', '1', '.', '4', 0x00, 0xFF};
    const Session session = Run({Append(document), kSign, kRead}, "", "Escape");
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.replies.size(), 3u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"generation":5,"err_code":8,"err_msg":"User cancelled"})");
    EXPECT_EQ(DataOf(session.replies[2]), document);
}

// A PDF of 130 KB whose cross-reference streams would decode to gigabytes of entries is shown
// as one whose cross-references cannot be followed, in the host's usual memory; the host
// answers and goes on serving. (Address-space limits do not go with the sanitizers' shadow.)
TEST_F(KeyboardSigning, PdfBeyondItsBudgetLeavesTheHostServing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address space of a sanitized host cannot be limited";
#endif
    if (HostUnderWine())
        GTEST_SKIP() << "the limit is for the host built here";
    const Bytes document = XrefRowsBomb();
    ASSERT_LT(document.size(), 200'000u);
    const Session session = Run({Append(document), kSign, kSize}, "", "Escape", kTwoGiB);
    ASSERT_FALSE(session.timed_out);
    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.replies.size(), 3u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"generation":5,"err_code":8,"err_msg":"User cancelled"})");
    EXPECT_EQ(session.replies[2], R"({"replBufferSize":{"generation":6,"size":)" +
                                      std::to_string(document.size()) + "}}");
}

// A PDF signed through the host with a timestamp and the certificates' status, against the
// test PKI on loopback: what the page reads back is accepted by tools we did not write.
TEST_F(KeyboardSigning, LongTermPdfThroughTheHost) {
    const TestPkiServer& pki = SharedPki();
    ASSERT_TRUE(pki.Ok()) << "the test PKI did not start";
    ASSERT_EQ(digest::SaveSettings({Tokens().module, PkiTokenLabel("signer")}), "");
    std::filesystem::create_directories(config_home_.File("torvelhost"));
    WriteFile(config_home_.File("torvelhost/signing_control.json"),
              R"({"long_term":{"timestamp_authorities":[")" + pki.Url("tsa") +
                  R"("],"timestamp":"required","validation_data":"required","trust_anchors":")" +
                  pki.File("anchors") + R"("}})");
    const Bytes document = XrefStreamPdf();
    const Session session = Run({Append(document), kSign, kRead}, kPin, "Return");
    ASSERT_FALSE(session.timed_out);
    ASSERT_EQ(session.replies.size(), 3u) << session.errors;
    EXPECT_EQ(session.replies[1], R"({"replInteractiveSign":{"generation":5}})");
    const Bytes signed_pdf = DataOf(session.replies[2]);
    ASSERT_TRUE(std::equal(document.begin(), document.end(), signed_pdf.begin()));

    const PdfSignatureCheck check = CheckSignedPdf(signed_pdf, pki.Read("signer"));
    EXPECT_EQ(check.valid, 1) << check.pdfsig;
    EXPECT_TRUE(check.structure_ok) << check.qpdf;
    const ProcessResult token = VerifyToken(pki, check.cms);
    EXPECT_THAT(token.out, HasSubstr("Verification: OK")) << token.err;
    const DssContents dss = ReadDss(signed_pdf);
    ASSERT_FALSE(dss.ocsp_responses.empty());
    for (const Bytes& response : dss.ocsp_responses) {
        const ProcessResult status = VerifyOcsp(pki, response);
        EXPECT_THAT(status.out + status.err, HasSubstr("Response verify OK"));
    }
}

// A PIN typed into the dialog signs the dialog's document and nothing else, whether or not the
// page had logged in itself before.
class DialogPin : public KeyboardSigning {
  protected:
    void SetUp() override {
        KeyboardSigning::SetUp();
        if (IsSkipped())
            return;
        StartHost(HostEnvironment());
    }

    // A host in `environment` whose challenge is answered.
    void StartHost(const std::map<std::string, std::string>& environment) {
        // One host at a time: a second would inherit the first one's input.
        host_.reset();
        host_ = std::make_unique<HostConversation>(environment, config_home_.File("stderr"));
        const std::string challenge = host_->Ask(R"({"reqGetChallenge":{"generation":1}})");
        const Bytes answer = SignWithPemKey(kDevKey, DecodeBase64(TextOf(challenge, "challenge")));
        ASSERT_EQ(host_->Ask(R"({"reqVerifyChallenge":{"generation":2,"encryptedChallenge":")" +
                             EncodeBase64(answer) + R"("}})"),
                  R"({"replVerifyChallenge":{"generation":2}})");
    }

    // Signs `text` in the dialog with the PIN typed and Enter, Enter; then asks for a bare
    // signature of a digest and returns that reply.
    std::string SignInDialogThenDigest(const std::string& text) {
        const Bytes document(text.begin(), text.end());
        EXPECT_EQ(host_->Ask(Append(document)), R"({"replAppendBuffer":{"generation":1}})");
        std::string dialog;
        {
            const User user(*this, kPin, "Return");
            dialog = host_->Ask(kSign);
        }
        EXPECT_EQ(dialog, R"({"replInteractiveSign":{"generation":5}})")
            << ReadFile(config_home_.File("stderr"));
        return host_->Ask(R"({"reqSign":{"generation":6,"digest":")" + EncodeBase64(digest_) +
                          R"(","filename":"any.pdf"}})");
    }

    const std::string kDevKey = TORVELHOST_SOURCE_DIR "/tests/keys/challenge-dev-key.pem";
    const Bytes digest_ = Sha256("pay 1000 EUR");
    std::unique_ptr<HostConversation> host_;
};

TEST_F(DialogPin, UnlocksNoFurtherSignature) {
    const std::string not_logged_in = R"("err_msg":"Not logged in")";
    EXPECT_THAT(host_->Ask(R"({"reqGetCert":{"generation":3}})"), HasSubstr(not_logged_in));
    EXPECT_THAT(SignInDialogThenDigest("I agree to pay 1 EUR\n"), HasSubstr(not_logged_in));
    EXPECT_THAT(host_->Ask(R"({"reqGetCert":{"generation":7}})"), HasSubstr(not_logged_in));
}

TEST_F(DialogPin, LeavesThePagesOwnLoginInPlace) {
    ASSERT_EQ(host_->Ask(R"({"reqLogin":{"generation":3,"pin":"1234"}})"),
              R"({"replLogin":{"generation":3}})");
    const std::string reply = SignInDialogThenDigest("I agree to pay 1 EUR\n");
    EXPECT_TRUE(
        VerifiesWith(Tokens().rsa_certificate, digest_, DecodeBase64(TextOf(reply, "signature"))))
        << reply;
}

// A wrong PIN in the dialog, then Cancel: the page's own login still signs.
TEST_F(DialogPin, WrongPinLeavesThePagesLoginInPlace) {
    ASSERT_EQ(host_->Ask(R"({"reqLogin":{"generation":3,"pin":"1234"}})"),
              R"({"replLogin":{"generation":3}})");
    EXPECT_EQ(host_->Ask(Append(Bytes{'h', 'i'})), R"({"replAppendBuffer":{"generation":1}})");
    std::string dialog;
    {
        const User user(*this, "9999", "Escape");
        dialog = host_->Ask(kSign);
    }
    EXPECT_EQ(dialog, R"({"generation":5,"err_code":8,"err_msg":"User cancelled"})");
    const std::string reply = host_->Ask(R"({"reqSign":{"generation":6,"digest":")" +
                                         EncodeBase64(digest_) + R"(","filename":"any.pdf"}})");
    EXPECT_TRUE(
        VerifiesWith(Tokens().rsa_certificate, digest_, DecodeBase64(TextOf(reply, "signature"))))
        << reply;
}

// The PIN kept for a key that asks for it at every signature stays in the host: the dialog's
// process, made while it is kept, holds no copy of it. A PIN of its own, so that no other bytes
// look like it.
TEST_F(DialogPin, KeptPinStaysOutOfTheDialogProcess) {
    const std::string pin = "Kept-Pin-4711-Sesam";
    const std::u16string wide_pin = u"Kept-Pin-4711-Sesam";
    TempDir tokens;
    std::filesystem::copy(Tokens().folder + "/tokens", tokens.File("tokens"),
                          std::filesystem::copy_options::recursive);
    WriteFile(tokens.File("softhsm2.conf"),
              "directories.tokendir = " + tokens.File("tokens") +
                  "\nobjectstore.backend = file\nlog.level = ERROR\n");
    auto environment = HostEnvironment();
    environment["SOFTHSM2_CONF"] = tokens.File("softhsm2.conf");
    const ProcessResult changed =
        RunProcess("/usr/bin/pkcs11-tool", "",
                   {.arguments = {"--module", Tokens().module, "--token-label", kAlwaysToken,
                                  "--login", "--pin", kPin, "--change-pin", "--new-pin", pin},
                    .environment = environment});
    ASSERT_EQ(changed.status, 0) << changed.err;
    ASSERT_EQ(digest::SaveSettings({Tokens().module, kAlwaysToken}), "");
    StartHost(environment);
    ASSERT_EQ(host_->Ask(R"({"reqLogin":{"generation":3,"pin":")" + pin + R"("}})"),
              R"({"replLogin":{"generation":3}})");
    EXPECT_EQ(host_->Ask(Append(Bytes{'h', 'i'})), R"({"replAppendBuffer":{"generation":1}})");

    auto dialog = std::async(std::launch::async, [this] { return host_->Ask(kSign); });
    const ProcessResult found =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Brellin$"});
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const std::vector<pid_t> children = ChildProcesses(host_->pid());
    std::optional<std::string> memory;
    if (children.size() == 1)
        memory = ProcessMemory(children[0]);
    if (window.empty()) {
        // The reply would never come.
        ::kill(host_->pid(), SIGKILL);
    } else {
        Xdotool({"windowfocus", "--sync", window});
        Xdotool({"key", "Escape"});
    }
    EXPECT_EQ(dialog.get(), R"({"generation":5,"err_code":8,"err_msg":"User cancelled"})");
    ASSERT_FALSE(window.empty()) << "the dialog did not appear";
    ASSERT_EQ(children.size(), 1u) << "the dialog has no process of its own";
    if (!memory || memory->empty())
        GTEST_SKIP() << "the system does not let this test read the dialog's memory";
    const std::string wide(reinterpret_cast<const char*>(wide_pin.data()), wide_pin.size() * 2);
    EXPECT_EQ(memory->find(pin), std::string::npos) << "PIN found in the dialog's process";
    EXPECT_EQ(memory->find(wide), std::string::npos) << "wide PIN found in the dialog's process";

    // The host kept it: its one signature goes through.
    const std::string reply = host_->Ask(R"({"reqSign":{"generation":6,"digest":")" +
                                         EncodeBase64(digest_) + R"(","filename":"any.pdf"}})");
    EXPECT_TRUE(VerifiesWith(Tokens().always_certificate, digest_,
                             DecodeBase64(TextOf(reply, "signature"))))
        << reply;
}

}  // namespace
}  // namespace torvel::test
