// The signing control's interface on its own: what each start-up setting does to the view and
// to the signed document, and the calls it refuses.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "contracts/isigned_document_parts.h"
#include "tests/pdf/cms_check.h"
#include "tests/signing_control/control_fixture.h"
#include "tests/signing_control/test_pdf.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;

using ControlSettings = ControlTest;

TEST_F(ControlSettings, ShowFlagsHideTheirParts) {
    // Pairs a show method with the object name of the child widget it governs, so one loop can
    // drive all five through a pointer to member.
    struct Part {
        HRESULT (ISigningControl::*show)(LONG);
        const char* name;
    };
    const Part parts[] = {{&ISigningControl::ShowDocumentView, "documentView"},
                          {&ISigningControl::ShowCertificateView, "certificateView"},
                          {&ISigningControl::ShowPinEntry, "pin"},
                          {&ISigningControl::ShowSignButton, "sign"},
                          {&ISigningControl::ShowStatusLine, "status"}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        QWidget* shown = Child<QWidget>(part.name);
        ASSERT_NE(shown, nullptr);
        // The parentheses are needed because a call binds tighter than ->*. The flag is a LONG: 0
        // hides the part and -1, the value of VARIANT_TRUE, shows it again.
        EXPECT_EQ((control.Get()->*part.show)(0), S_OK);
        // isHidden tells of the widget's own hidden state, so a part merely covered by a hidden
        // ancestor would not pass for one that was hidden itself.
        EXPECT_TRUE(shown->isHidden());
        EXPECT_EQ((control.Get()->*part.show)(-1), S_OK);
        EXPECT_FALSE(shown->isHidden());
    }
    // Without the PIN field the focus goes to the Sign button.
    control->ShowPinEntry(0);
    EXPECT_EQ(widget->focusProxy(), Child<QWidget>("sign"));
}

TEST_F(ControlSettings, FirstPageAndZoomPlaceThePdf) {
    // Set before any document is loaded, so the control has to keep the page until Load. The index
    // counts from zero: 1 gives "Page 2 of 3".
    ASSERT_EQ(control->SetFirstPage(1), S_OK);
    ASSERT_EQ(Load(MakePdf(3)), S_OK);
    EXPECT_EQ(Child<QLabel>("pageNumber")->text(), "Page 2 of 3");
    // Index 7 lies past the three pages and ends on the last one instead of failing. The label is
    // read without a wait, so it must change within the call.
    control->SetFirstPage(7);
    EXPECT_EQ(Child<QLabel>("pageNumber")->text(), "Page 3 of 3");

    // A4 is 595 points wide: at factor 2 the page is twice its width at the screen's density.
    ASSERT_EQ(control->SetZoom(0, 2.0), S_OK);
    // At 96 dots per inch this is 595 * 96 / 72 = 793 after truncation, so factor 2 should give
    // about 1586 pixels. The tolerance of 2 below absorbs the rounding.
    const int natural = static_cast<int>(595 * widget->logicalDpiX() / 72.0);
    auto* page = Child<QLabel>("page");
    // The page is drawn on the worker and shown when it comes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(page->width() - 2 * natural) <= 2; }, 20000));
    // Mode 1 fits the page to its parent's width and accepts a factor of 0.0, which mode 0 refuses
    // below.
    ASSERT_EQ(control->SetZoom(1, 0.0), S_OK);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page->width() == page->parentWidget()->width(); }, 20000));

    // Mode 0 refuses a factor that is zero, negative or as large as 100; mode 2 is refused even
    // with a usable factor.
    for (const auto& [mode, factor] : {std::pair{0, 0.0}, {0, -1.0}, {0, 100.0}, {2, 1.0}}) {
        EXPECT_EQ(control->SetZoom(mode, factor), E_INVALIDARG);
    }
    // Unlike an index past the end, a negative one is an error.
    EXPECT_EQ(control->SetFirstPage(-1), E_INVALIDARG);
}

TEST_F(ControlSettings, CertificateFilterDecidesWhatMaySign) {
    const LONG decipher_only[] = {0x8000};
    Variant masks = Variant::FromLongs(decipher_only);
    ASSERT_EQ(control->SetCertificateFilter(2, masks.Get()), S_OK);
    ASSERT_EQ(Load(ToBytes("text")), S_OK);
    EXPECT_EQ(Child<QLabel>("status")->text(), "No signing certificate on the token");
    // Sign's wait passes only when the control is ready or the button is enabled, so the button
    // must stay usable after an attempt that finds no certificate.
    EXPECT_THAT(Sign(kPin), HasSubstr("No signing certificate on the token"));

    // This is the first mask with 0x0180 added, and those bits are what let the test certificate
    // match.
    const LONG signing[] = {0x8180};
    masks = Variant::FromLongs(signing);
    // The filter changes with the document already loaded; Settle waits for the new certificate
    // answer, with no second LoadDocument.
    ASSERT_EQ(control->SetCertificateFilter(2, masks.Get()), S_OK);
    Settle();
    EXPECT_THAT(Child<QLabel>("certificate")->text().toStdString(),
                HasSubstr("CN=Torvel Test rsa"));
    // keyClicks adds to what the field already holds, so signing works only if nothing of the PIN
    // is left from the first attempt.
    EXPECT_THAT(Sign(kPin), HasSubstr("Signed by"));

    // The same masks fail with 1 as first argument, and 2 needs an array: a single LONG is
    // refused.
    EXPECT_EQ(control->SetCertificateFilter(1, masks.Get()), E_INVALIDARG);
    EXPECT_EQ(control->SetCertificateFilter(2, Variant::FromLong(0x80).Get()), E_INVALIDARG);
}

TEST_F(ControlSettings, ReadyOnlyOnceSignedAndDetachedLeavesTheDocumentOut) {
    const Bytes document = ToBytes("detach me");
    ASSERT_EQ(control->SetDetachedSignature(-1), S_OK);
    ASSERT_EQ(Load(document), S_OK);
    // Starts as neither VARIANT_FALSE nor VARIANT_TRUE (-1), so the check below shows that IsReady
    // wrote its answer.
    VARIANT_BOOL ready = 1;
    Variant saved;
    EXPECT_EQ(control->IsReady(&ready), S_OK);
    EXPECT_EQ(ready, VARIANT_FALSE);
    EXPECT_EQ(control->SaveDocument(saved.Put()), E_UNEXPECTED);

    EXPECT_THAT(Sign(kPin), HasSubstr("Signed by Torvel Test rsa"));
    EXPECT_FALSE(Child<QLineEdit>("pin")->isEnabled());
    EXPECT_EQ(control->IsReady(&ready), S_OK);
    EXPECT_EQ(ready, VARIANT_TRUE);
    ASSERT_EQ(control->SaveDocument(saved.Put()), S_OK);
    const auto cms = ByteArrayView::Of(saved.Get());
    ASSERT_TRUE(cms);
    const Bytes signed_bytes(cms->Bytes().begin(), cms->Bytes().end());
    EXPECT_FALSE(HoldsContent(signed_bytes));
    // The signature does not carry the document, so the verifier is handed the original bytes
    // separately.
    const CmsCheck check = VerifyCms(signed_bytes, Tokens().rsa_certificate, std::span(document));
    EXPECT_TRUE(check.verified) << check.output;

    // A new document must be signed anew.
    ASSERT_EQ(Load(document), S_OK);
    // The bytes are the same as before, yet the control is no longer ready: a signature lasts
    // until the next load, not as long as the content stays equal.
    EXPECT_EQ(control->IsReady(&ready), S_OK);
    EXPECT_EQ(ready, VARIANT_FALSE);
}

// To a caller that holds the document, the control hands only what surrounds it in the signed
// document, and only when the caller's bytes are the ones it signed.
TEST_F(ControlSettings, SignedPartsSurroundTheDocumentTheCallerHolds) {
    ComPtr<ISignedDocumentParts> parts;
    // A second interface on the same control, so it sees the document loaded and signed through
    // the first.
    ASSERT_EQ(control.As(&parts), S_OK);
    const struct {
        const char* name;
        Bytes document;
        bool detached;
        bool surrounds;
    } cases[] = {{"attached CMS", ToBytes("sign me"), false, true},
                 {"PDF", MakePdf(2), false, true},
                 {"empty document", {}, false, true},
                 {"detached CMS", ToBytes("sign me"), true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One control serves all the cases, so the setting is made each time rather than carried
        // over from the case before.
        ASSERT_EQ(control->SetDetachedSignature(c.detached ? -1 : 0), S_OK);
        ASSERT_EQ(Load(c.document), S_OK);
        Variant head;
        Variant tail;
        {
            const LentBytes held(c.document);
            EXPECT_EQ(parts->SaveDocumentParts(held.Get(), head.Put(), tail.Put()), E_UNEXPECTED);
        }
        EXPECT_THAT(Sign(kPin), HasSubstr("Signed by"));
        Variant whole;
        ASSERT_EQ(control->SaveDocument(whole.Put()), S_OK);
        const auto expected = ByteArrayView::Of(whole.Get());
        ASSERT_TRUE(expected);
        {
            const LentBytes held(c.document);
            // S_FALSE is a success code in COM, so a caller testing only for failure would miss
            // that there are no parts; the exact value is compared.
            ASSERT_EQ(parts->SaveDocumentParts(held.Get(), head.Put(), tail.Put()),
                      c.surrounds ? S_OK : S_FALSE);
        }
        if (c.surrounds) {
            const auto before = ByteArrayView::Of(head.Get());
            const auto after = ByteArrayView::Of(tail.Get());
            ASSERT_TRUE(before && after);
            Bytes joined(before->Bytes().begin(), before->Bytes().end());
            // Head, the caller's document and tail, joined in that order, must equal the whole
            // saved document byte for byte. For the empty document that is head and tail alone.
            joined.insert(joined.end(), c.document.begin(), c.document.end());
            joined.insert(joined.end(), after->Bytes().begin(), after->Bytes().end());
            EXPECT_TRUE(std::ranges::equal(joined, expected->Bytes()));
        } else {
            EXPECT_TRUE(head.IsEmpty());
            EXPECT_TRUE(tail.IsEmpty());
        }
        // Bytes other than the ones signed, by a byte or by their length, get no parts.
        Bytes other = c.document;
        // "sign me" becomes "sign md", the same length with one bit changed, while the empty
        // document, having no last byte to change, grows to "x".
        if (other.empty())
            other.push_back('x');
        else
            other.back() ^= 1;
        const LentBytes changed(other);
        EXPECT_EQ(parts->SaveDocumentParts(changed.Get(), head.Put(), tail.Put()), S_FALSE);
    }
}

}  // namespace
}  // namespace torvel::test
