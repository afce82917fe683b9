// Long-term signatures through the real dialog and control, against the test PKI on loopback:
// the dialog says the level before signing and the level reached after, a signature short of
// its aim says why, and a refusal hands nothing back.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "components/digest/settings.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/dialog_fixture.h"
#include "tests/signing_control/long_term_checks.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;

// What `DoModal` returns after a click on OK and on Cancel, as the tests below compare it.
constexpr int kOk = 1;
constexpr int kCancelled = 2;

// What the dialog showed and how it ended.
struct DialogRun {
    // Stays 0, neither of the two results above, until `DoModal` has returned.
    int result = 0;
    std::string level_before;  // the level the dialog announced before signing
    // Filled only when the dialog ends by OK; a refused signature leaves it empty.
    std::string level_after;
    std::string status;  // the status line once signed or refused
};

class LongTermDialog : public SigningControlTest {
  protected:
    // The base's set-up is hidden by this one, so it has to be called by name. It goes first
    // because `SharedPki` puts its tokens beside the test tokens. The PKI outlives the suite and
    // is not owned here.
    static void SetUpTestSuite() {
        SigningControlTest::SetUpTestSuite();
        pki_ = &SharedPki();
    }

    void SetUp() override {
        ASSERT_TRUE(pki_->Ok()) << "the test PKI did not start";
        // The signer's certificate comes from the test PKI, so its status can be asked of a
        // responder. `SaveSettings` returns an empty string on success.
        ASSERT_EQ(digest::SaveSettings({Tokens().module, PkiTokenLabel("signer")}), "");
    }
    // Both settings live in files that outlast a test, so they go back to no long-term wishes and
    // the plain RSA token; otherwise the next test would start with this one's.
    void TearDown() override {
        SetOutput("{}");
        digest::SaveSettings({Tokens().module, kRsaToken});
    }

    // The control's long-term settings, with the PKI's root as the extra anchor.
    static void SetLongTerm(const std::string& authority, const std::string& timestamp,
                            const std::string& validation_data) {
        // The arguments are pasted into the JSON unescaped, so they must hold no quotes or
        // backslashes. `authority` names a path on the PKI server: "down" with "required" and
        // "off" gives one URL, a mandatory timestamp and no validation data.
        SetOutput(R"({"long_term":{"timestamp_authorities":[")" + pki_->Url(authority) +
                  R"("],"timestamp":")" + timestamp + R"(","validation_data":")" + validation_data +
                  R"(","trust_anchors":")" + pki_->File("anchors") + R"("}})");
    }
    static void SetOutput(const std::string& json) {
        // XDG_CONFIG_HOME must already be set: a `std::string` cannot be made from a null pointer.
        const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/torvelhost";
        std::filesystem::create_directories(folder);
        WriteFile(folder + "/signing_control.json", json);
    }

    // Types the PIN and Enter once Sign is enabled; then OK once it is enabled, or Cancel once
    // the status starts with `refusal`.
    static DialogRun SignInDialog(VectorBuffer& buffer,
                                  const std::string& refusal = "Nothing was signed") {
        CHostDlg dialog(&buffer);
        DialogRun run;
        bool typed = false;
        // `DoModal` blocks until the dialog closes, so the second function does the user's part
        // meanwhile. It is called again and again, and each call takes at most one step: type and
        // sign, then OK or Cancel. A call that finds nothing ready just returns.
        run.result =
            WhileRunning([&] { return dialog.DoModal(nullptr); },
                         [&] {
                             QDialog* shown = ShownDialog();
                             auto* pin = shown ? shown->findChild<QLineEdit*>("pin") : nullptr;
                             if (!pin)
                                 return;
                             const auto text = [&](const char* name) {
                                 return shown->findChild<QLabel*>(name)->text().toStdString();
                             };
                             // `typed` keeps the PIN from being entered twice. The level is read
                             // before the keys go in, because the same label later shows the level
                             // reached.
                             if (!typed && shown->findChild<QPushButton*>("sign")->isEnabled()) {
                                 run.level_before = text("signatureLevel");
                                 QTest::keyClicks(pin, kPin);
                                 QTest::keyClick(pin, Qt::Key_Return);
                                 typed = true;
                             } else if (typed && DialogButton(shown, "OK")->isEnabled()) {
                                 // The labels are read before the click, since the click ends the
                                 // dialog.
                                 run.level_after = text("signatureLevel");
                                 run.status = text("status");
                                 DialogButton(shown, "OK")->click();
                             } else if (typed && text("status").starts_with(refusal)) {
                                 // Matches only the start of the status, so a test must pass the
                                 // opening words of the refusal it expects. With other words no
                                 // button is pressed here and the dialog stays open.
                                 run.status = text("status");
                                 DialogButton(shown, "Cancel")->click();
                             }
                         });
        // A refusal or a cancel is an ordinary end, so it must not count as an error either.
        EXPECT_FALSE(dialog.Error());
        return run;
    }

    static inline const TestPkiServer* pki_ = nullptr;
};

// The timestamp is mandatory but the certificates' status only preferred, so the announcement
// promises B-LT and warns that without an authority nothing is signed.
TEST_F(LongTermDialog, APdfSignedWithItsTimeAndStatusSaysSoBeforeAndAfter) {
    SetLongTerm("tsa", "required", "preferred");
    VectorBuffer buffer(ClassicPdf());
    const DialogRun run = SignInDialog(buffer);
    ASSERT_EQ(run.result, kOk) << run.status;
    EXPECT_THAT(run.level_before, HasSubstr("trusted time and the status of the certificates, so "
                                            "it can be checked after they expire (baseline B-LT)"));
    EXPECT_THAT(run.level_before, HasSubstr("if no authority answers, nothing will be signed"));
    const std::string reached =
        "The signature has a trusted time and the status of the certificates (baseline B-LT).";
    EXPECT_EQ(run.level_after, reached);
    EXPECT_THAT(run.status, HasSubstr(reached));

    // From here on the file is judged by outside tools rather than by the dialog's own words.
    const PdfSignatureCheck check = CheckSignedPdf(buffer.bytes, pki_->Read("signer"));
    EXPECT_EQ(check.valid, 1) << check.pdfsig;
    EXPECT_TRUE(check.structure_ok) << check.qpdf;
    const ProcessResult token = VerifyToken(*pki_, check.cms);
    EXPECT_THAT(token.out, HasSubstr("Verification: OK")) << token.err;
    const DssContents dss = ReadDss(buffer.bytes);
    // Without this, an empty list would let the loop below pass having checked nothing.
    ASSERT_FALSE(dss.ocsp_responses.empty());
    for (const Bytes& response : dss.ocsp_responses) {
        const ProcessResult status = VerifyOcsp(*pki_, response);
        // The two streams are joined because openssl does not print this verdict on standard
        // output.
        EXPECT_THAT(status.out + status.err, HasSubstr("Response verify OK"));
    }
    WriteFile(TORVEL_TEST_ARTIFACT_DIR "/signed_long_term_in_dialog.pdf",
              std::string(buffer.bytes.begin(), buffer.bytes.end()));
}

// Validation data is off, so the missing timestamp alone causes the refusal.
TEST_F(LongTermDialog, ARequiredTimestampThatNoAuthorityGivesSignsNothing) {
    SetLongTerm("down", "required", "off");
    const Bytes original = ClassicPdf();
    VectorBuffer buffer(original);
    const DialogRun run = SignInDialog(buffer);
    EXPECT_EQ(run.result, kCancelled);
    EXPECT_THAT(run.status, HasSubstr("Nothing was signed: no trusted time could be had. The "
                                      "service could not be reached. (" +
                                      pki_->Url("down") + ")"));
    // The buffer still holds the document byte for byte, with no half-made signature in it.
    EXPECT_EQ(buffer.bytes, original);
}

TEST_F(LongTermDialog, BadSettingsSayWhyAndSignNothing) {
    // Written directly, because `SetLongTerm` always names an authority and this case needs none.
    SetOutput(R"({"long_term":{"timestamp":"required"}})");
    const Bytes original = ClassicPdf();
    VectorBuffer buffer(original);
    const std::string problem =
        "The settings ask for a timestamp but name no time-stamping authority";
    // The status here does not begin with the default "Nothing was signed", so the expected text
    // is passed as the refusal to wait for.
    const DialogRun run = SignInDialog(buffer, problem);
    EXPECT_EQ(run.result, kCancelled);
    EXPECT_EQ(run.status, problem);
    EXPECT_EQ(buffer.bytes, original);
}

TEST_F(LongTermDialog, APreferredTimestampNotHadIsSaidNotSilent) {
    // This authority does answer, but with a token over other data, so the token has to be
    // rejected by its content and not for want of a reply.
    SetLongTerm("tsa_wrong_imprint", "preferred", "off");
    // Plain text instead of a PDF: the buffer ends up holding a CMS with the text inside, hence
    // `VerifyCms` below.
    const Bytes text = ToBytes("An order to keep.\n");
    VectorBuffer buffer(text);
    const DialogRun run = SignInDialog(buffer);
    ASSERT_EQ(run.result, kOk) << run.status;
    EXPECT_THAT(run.level_before,
                HasSubstr("If no authority answers, the signature will be basic"));
    EXPECT_THAT(run.status, HasSubstr("The signature is basic (baseline B-B), without a trusted "
                                      "time: The time-stamping authority stamped something other "
                                      "than this signature."));
    const CmsCheck check = VerifyCms(buffer.bytes, pki_->Read("signer"));
    EXPECT_TRUE(check.verified) << check.output;
    EXPECT_EQ(check.content, text);
    // The rejected token must not be left in the signature. `TimeStampOf` also returns an empty
    // token for bytes it cannot parse, so this line means something only together with the
    // verification above.
    EXPECT_TRUE(TimeStampOf(buffer.bytes).token.empty());
}

}  // namespace
}  // namespace torvel::test
