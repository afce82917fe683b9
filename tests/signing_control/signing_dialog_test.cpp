// The signing dialog hosting the real signing control: the user types the PIN and signs, OK
// puts the CMS into the buffer; Cancel leaves it; a PDF is drawn.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/pdf/cms_check.h"
#include "tests/signing_control/dialog_fixture.h"
#include "tests/signing_control/test_pdf.h"
#include "tests/ui/vector_buffer.h"
#include "ui/host_dlg.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// The status line as the user sees it. The dialog must already hold its status label.
QString StatusOf(QDialog* dialog) {
    return dialog->findChild<QLabel*>("status")->text();
}

// Whether the dialog is active with the keyboard focus in the PIN field, as it opens, and the
// document is read so that Enter signs.
bool PinHasFocus(QDialog* dialog) {
    return QApplication::focusWidget() == dialog->findChild<QLineEdit*>("pin") &&
           dialog->findChild<QPushButton*>("sign")->isEnabled();
}

// Sends keys to the widget with the keyboard focus, as typing does.
void Type(QDialog* dialog, const QString& text, Qt::Key key) {
    // Text needs a focused widget, which callers make sure of by waiting for PinHasFocus first.
    if (!text.isEmpty())
        QTest::keyClicks(QApplication::focusWidget(), text);
    // Focus is looked up afresh, as typing may have moved it. With no focused widget the key goes
    // to the dialog, which passes Enter on to its default button.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, key);
}

using SigningDialog = SigningControlTest;

// Signs by keyboard alone: the PIN and Enter sign, and a second Enter accepts. The buffer must
// then hold a CMS that verifies and contains the original document.
TEST_F(SigningDialog, PinEnterAndOkPutTheSignedDocumentIntoTheBuffer) {
    const ByteVector document = ToBytes("A contract.\n");
    VectorBuffer buffer(document);
    CHostDlg dialog(&buffer);
    // The callback runs many times while the dialog is open. The step makes each action happen
    // once and in order.
    enum { kTypePin, kPressOk, kDone } step = kTypePin;
    const int result = WhileRunning(
        [&] { return dialog.DoModal(nullptr); },
        [&] {
            QDialog* shown = ShownDialog();
            if (!shown)
                return;
            if (step == kTypePin && PinHasFocus(shown)) {
                Type(shown, "1234", Qt::Key_Return);
                step = kPressOk;
            } else if (step == kPressOk && DialogButton(shown, "OK")->isEnabled()) {
                // Checked before OK is pressed, while the dialog and its status line still exist.
                EXPECT_THAT(StatusOf(shown).toStdString(), HasSubstr("Signed by Torvel Test rsa"));
                // No text this time: the plain Enter must reach OK without the test setting the
                // focus.
                Type(shown, {}, Qt::Key_Return);
                step = kDone;
            }
        });
    // DoModal gives 1 for OK, and 2 for Cancel in the next test.
    ASSERT_EQ(result, 1);
    EXPECT_FALSE(dialog.Error());
    const CmsCheck check = VerifyCms(buffer.bytes, Tokens().rsa_certificate);
    EXPECT_TRUE(check.verified) << check.output;
    EXPECT_EQ(check.content, document);
    // Unlike the signatures inside PDFs, the container carries the signing time among its signed
    // attributes.
    EXPECT_TRUE(HasSigningTime(buffer.bytes));
}

TEST_F(SigningDialog, WrongPinKeepsOkDisabledAndCancelLeavesTheBuffer) {
    const ByteVector document = ToBytes("A contract.\n");
    VectorBuffer buffer(document);
    CHostDlg dialog(&buffer);
    // A default time point stands for "not typed yet", so the wrong PIN is entered just once. A
    // repeat could use up another of the token's tries.
    Clock::time_point typed{};
    std::optional<Clock::time_point> answered;
    const int result =
        WhileRunning([&] { return dialog.DoModal(nullptr); },
                     [&] {
                         QDialog* shown = ShownDialog();
                         if (!shown)
                             return;
                         if (typed == Clock::time_point{} && PinHasFocus(shown)) {
                             Type(shown, "9999", Qt::Key_Return);
                             typed = Clock::now();
                             // Looked at right after Enter: the field must be emptied at once,
                             // without waiting for the token's answer.
                             EXPECT_TRUE(shown->findChild<QLineEdit*>("pin")->text().isEmpty());
                         } else if (!answered && StatusOf(shown).contains("Wrong PIN")) {
                             // From here the callback lets 1.5 seconds pass before it looks at OK,
                             // so a button enabled late, after the error message, would still be
                             // noticed.
                             answered = Clock::now();
                         } else if (answered &&
                                    Clock::now() - *answered > std::chrono::milliseconds(1500)) {
                             EXPECT_FALSE(DialogButton(shown, "OK")->isEnabled());
                             DialogButton(shown, "Cancel")->click();
                         }
                     });
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(dialog.Error());
    // Cancel must leave the buffer byte for byte as it was, not merely unsigned.
    EXPECT_EQ(buffer.bytes, document);
}

TEST_F(SigningDialog, ShowsPdfPagesAndTheCertificate) {
    VectorBuffer buffer(MakePdf(2));
    CHostDlg dialog(&buffer);
    const std::string artifact = TORVEL_TEST_ARTIFACT_DIR "/signing_dialog_pdf.png";
    // Makes the checks run once, and shows after the dialog closes that they ran at all.
    bool checked = false;
    WhileRunning([&] { return dialog.DoModal(nullptr); },
                 [&] {
                     QDialog* shown = ShownDialog();
                     // Waits until the document can be signed and the prompt is shown. Earlier the
                     // page or the certificate might not be there yet.
                     if (!shown || checked ||
                         !shown->findChild<QPushButton*>("sign")->isEnabled() ||
                         StatusOf(shown) != "Enter your PIN and press Sign.")
                         return;
                     checked = true;
                     // A fixed size gives the page enough room for the pixel counts below. The
                     // events are then processed so that the new layout is in place before the
                     // picture is taken.
                     shown->resize(900, 700);
                     QApplication::processEvents();
                     EXPECT_EQ(shown->findChild<QLabel*>("pageNumber")->text(), "Page 1 of 2");
                     EXPECT_THAT(shown->findChild<QLabel*>("certificate")->text().toStdString(),
                                 HasSubstr("CN=Torvel Test rsa"));
                     EXPECT_EQ(StatusOf(shown), "Enter your PIN and press Sign.");

                     const QImage shot = shown->grab().toImage();
                     EXPECT_TRUE(shot.save(QString::fromStdString(artifact)));
                     // The page shows white paper, dark ink and the dark block.
                     QLabel* page = shown->findChild<QLabel*>("page");
                     // The picture is of the whole dialog, so the page label's corner is converted
                     // to the dialog's coordinates.
                     const QRect area(page->mapTo(shown, QPoint(0, 0)), page->size());
                     int light = 0;
                     int dark = 0;
                     int all = 0;
                     // Every second pixel in both directions is enough, about a quarter of the
                     // area. The bounds also stop at the picture's edge, outside which no pixel
                     // may be read.
                     for (int y = area.top(); y < area.bottom() && y < shot.height(); y += 2) {
                         for (int x = area.left(); x < area.right() && x < shot.width(); x += 2) {
                             const int gray = qGray(shot.pixel(x, y));
                             // Each comparison adds 0 or 1. Grays from 100 to 220, such as
                             // smoothed letter edges, count only in the total.
                             light += gray > 220;
                             dark += gray < 100;
                             ++all;
                         }
                     }
                     ASSERT_GT(all, 10000);
                     // Over a quarter of the samples must be paper and over a fiftieth ink. Of
                     // 20000 samples that is more than 5000 light and more than 400 dark, so
                     // neither a blank nor a black page passes.
                     EXPECT_GT(light, all / 4);
                     EXPECT_GT(dark, all / 50);
                     DialogButton(shown, "Cancel")->click();
                 });
    // Fails the test if the dialog closed before it was ever ready to be checked.
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace torvel::test
