// A PDF through the real dialog and control: signed as a PDF by default, with the signatures
// it holds already listed, and into the CMS container when the control's settings say so.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "components/signing_control/pdf_signature.h"
#include "components/signing_control/token_signer.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/dialog_fixture.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;

// Drives the real signing dialog with the control's settings file under the test's hands. A test
// writes the settings first, then signs through the dialog, and inspects both the text shown and
// the bytes left in the buffer.
class PdfDialog : public SigningControlTest {
  protected:
    // The control's own settings, read when the dialog creates it.
    static void SetOutput(const std::string& json) {
        // XDG_CONFIG_HOME must be set by now, because a std::string cannot be built from a null
        // pointer.
        const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/torvelhost";
        std::filesystem::create_directories(folder);
        WriteFile(folder + "/signing_control.json", json);
    }
    // Puts empty settings back, so that a choice such as the CMS container does not leak into the
    // next test.
    void TearDown() override { SetOutput("{}"); }

    // Signs in the dialog with the PIN and Enter, then OK; the text shown about the output.
    std::string SignInDialog(VectorBuffer& buffer) {
        CHostDlg dialog(&buffer);
        std::string output;
        bool typed = false;
        // DoModal blocks, so the second callback runs again and again meanwhile and acts as a
        // small state machine: wait for the PIN field, type once, wait for OK, click it.
        const int result = WhileRunning(
            [&] { return dialog.DoModal(nullptr); },
            [&] {
                QDialog* shown = ShownDialog();
                auto* pin = shown ? shown->findChild<QLineEdit*>("pin") : nullptr;
                if (!pin)
                    return;
                if (!typed && pin->isEnabled()) {
                    // Read before the PIN goes in, so the returned text is what the user is told
                    // ahead of signing.
                    output = shown->findChild<QLabel*>("signatureOutput")->text().toStdString();
                    QTest::keyClicks(pin, "1234");
                    QTest::keyClick(pin, Qt::Key_Return);
                    // Without this flag a later pass could type the PIN a second time.
                    typed = true;
                } else if (typed && DialogButton(shown, "OK")->isEnabled()) {
                    DialogButton(shown, "OK")->click();
                }
            });
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(dialog.Error());
        return output;
    }
};

TEST_F(PdfDialog, SignsAPdfAsAPdfAndListsTheSignaturesItHolds) {
    // A PDF signed once already, outside the dialog.
    signing_control::TokenSigner signer({Tokens().module, kEcToken});
    // The first signature uses the EC token and the dialog signs with the RSA one, so the two
    // signers can be told apart below.
    const ByteVector original = ClassicPdf();
    auto once = signer.Sign(std::string_view(kPin), {}, [&](auto certificate, const auto& sign) {
        return signing_control::SignPdf(original, certificate, {.time = 1709296496}, sign);
    });
    ASSERT_TRUE(once.Ok()) << once.error().message;
    const ByteVector signed_once = once->cms.Joined();

    VectorBuffer buffer(signed_once);
    const std::string output = SignInDialog(buffer);
    EXPECT_THAT(output, HasSubstr("will be signed as a PDF"));
    EXPECT_THAT(output, HasSubstr("Signed by Torvel Test ec, 2024-03-01 12:34 UTC: valid"));

    // Must stop the test on failure, since std::equal below reads signed_once.size() bytes from
    // the buffer.
    ASSERT_GT(buffer.bytes.size(), signed_once.size());
    EXPECT_TRUE(std::equal(signed_once.begin(), signed_once.end(), buffer.bytes.begin()));
    // Two signatures are expected, the one made beforehand and the dialog's. The RSA certificate
    // belongs to the latter.
    const PdfSignatureCheck check = CheckSignedPdf(buffer.bytes, Tokens().rsa_certificate);
    EXPECT_EQ(check.signatures, 2) << check.pdfsig;
    EXPECT_EQ(check.valid, 2) << check.pdfsig;
    EXPECT_TRUE(check.last_covers_all) << check.pdfsig;
    EXPECT_TRUE(check.structure_ok) << check.qpdf;
    EXPECT_TRUE(check.cms_verified) << check.openssl;
    // The dialog's result, for a look with other readers.
    WriteFile(TORVEL_TEST_ARTIFACT_DIR "/signed_in_dialog.pdf",
              std::string(buffer.bytes.begin(), buffer.bytes.end()));
}

TEST_F(PdfDialog, SettingsChooseTheCmsContainerOrTheStamp) {
    SetOutput(R"({"pdf":"cms"})");
    const ByteVector pdf = ClassicPdf();
    VectorBuffer as_cms(pdf);
    EXPECT_THAT(SignInDialog(as_cms), HasSubstr("signature container (CMS) beside it"));
    const CmsCheck check = VerifyCms(as_cms.bytes, Tokens().rsa_certificate);
    EXPECT_TRUE(check.verified) << check.output;
    // The container carries the document itself, so the PDF comes back out of it byte for byte.
    EXPECT_EQ(check.content, pdf);

    SetOutput(R"({"stamp":true})");
    VectorBuffer stamped(pdf);
    EXPECT_THAT(SignInDialog(stamped), HasSubstr("with a stamp on its last page"));
    EXPECT_EQ(CheckSignedPdf(stamped.bytes, Tokens().rsa_certificate).valid, 1);
    // Only the bytes appended by signing, so a match cannot come from the original PDF.
    const std::string update(stamped.bytes.begin() + static_cast<std::ptrdiff_t>(pdf.size()),
                             stamped.bytes.end());
    // /AP is the appearance dictionary of an annotation and /N its normal look, which is what a
    // viewer draws as the stamp.
    EXPECT_THAT(update, HasSubstr("/AP << /N"));

    // The stamp setting is still in force here, yet text that is not a PDF goes into the
    // container.
    const ByteVector text = ToBytes("A contract.\n");
    VectorBuffer text_buffer(text);
    EXPECT_THAT(SignInDialog(text_buffer),
                HasSubstr("The document will be signed into a signature container (CMS)"));
    EXPECT_TRUE(VerifyCms(text_buffer.bytes, Tokens().rsa_certificate).verified);
}

}  // namespace
}  // namespace torvel::test
