// What the control shows of a document is what is signed: the view it draws the document in,
// what that view leaves out, and the facts it always shows.
#include <QLocale>
#include <QObject>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/control_fixture.h"
#include "tests/signing_control/test_pdf.h"

namespace torvel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kDocuments = TORVELHOST_SOURCE_DIR "/tests/signing_control/documents/";

std::string Hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

class DocumentView : public ControlTest {
  protected:
    QWidget* Shown() { return Child<QStackedWidget>("documentView")->currentWidget(); }
    std::string Text() { return Child<QPlainTextEdit>("text")->toPlainText().toStdString(); }
    std::string Status() { return Child<QLabel>("status")->text().toStdString(); }
    std::string Facts() {
        const auto* facts = Child<QLabel>("documentFacts");
        return facts ? facts->text().toStdString() : std::string();
    }

    // Whether the text view draws the `length` characters at `position` as a mark.
    bool DrawnAsMark(int position, int length) {
        QTextCursor cursor(Child<QPlainTextEdit>("text")->document());
        for (int i = 1; i <= length; ++i) {
            cursor.setPosition(position + i);
            if (cursor.charFormat().background().style() == Qt::NoBrush)
                return false;
        }
        return true;
    }
};

TEST_F(DocumentView, IsAPdfOnlyFromTheFirstByte) {
    // An XML order for 1000.00 EUR carrying, in a comment, a whole PDF that says 1.00 EUR: a
    // PDF reader finds the PDF and draws it.
    const std::string order = ReadFile(kDocuments + "subscription-order.xml");
    ASSERT_EQ(Load(ToBytes(order)), S_OK);
    EXPECT_EQ(Shown(), Child<QWidget>("text"));
    EXPECT_EQ(Text(), order);
    EXPECT_THAT(Facts(), HasSubstr("(application/xml)"));

    ASSERT_EQ(Load(MakePdf(1)), S_OK);
    EXPECT_EQ(Shown(), Child<QWidget>("pdfView"));
}

TEST_F(DocumentView, NamesTheBytesNoPdfReaderShows) {
    const Bytes pdf = MakePdf(1);
    const std::string text(pdf.begin(), pdf.end());
    ASSERT_TRUE(text.ends_with("%%EOF\n"));
    const std::size_t keyword = text.rfind("startxref\n");
    const std::string back = text.substr(keyword);
    const std::string owed = "I also owe 1,000,000 EUR\n";
    const std::string unseen = ", which the view does not show";
    const std::string after_end = "after the end of the PDF" + unseen;
    struct Case {
        Bytes document;
        std::string note;
    };
    const auto with = [&](const std::string& tail) {
        Bytes document = pdf;
        document.insert(document.end(), tail.begin(), tail.end());
        return document;
    };
    const Case cases[] = {
        {pdf, ""},
        {with("\r\n\n"), ""},
        {with("<order><amount>1000.00</amount></order>\n"), "40 bytes " + after_end},
        // Markers of its own do not end the PDF where readers see it end.
        {with(owed + "%%EOF\n"), "31 bytes " + after_end},
        {with("%%EOF trails\n%%EOF \n"), "20 bytes " + after_end},
        {with(owed + back), std::to_string(owed.size() + back.size()) +
                                " bytes after the revision that its last startxref points back to" +
                                unseen},
        {UpdatedPdf("\n" + owed), "24 bytes between the revisions of the PDF" + unseen},
        // An object no cross-reference lists, which a later update could list and show.
        {UpdatedPdf("", "10 0 obj\n(Pay 1000 EUR)\nendobj\n"),
         "30 bytes inside the revisions of the PDF that no cross-reference lists" + unseen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ASSERT_EQ(Load(c.document), S_OK);
        EXPECT_EQ(Shown(), Child<QWidget>("pdfView"));
        if (c.note.empty()) {
            EXPECT_THAT(Status(), Not(HasSubstr(unseen)));
        } else {
            EXPECT_THAT(Status(), HasSubstr(c.note));
        }
        // The note stays with the document whatever the status line says next.
        EXPECT_THAT(Status(), HasSubstr("Enter your PIN and press Sign."));
    }
    ASSERT_EQ(Load(Bytes(pdf.begin(), pdf.end() - 6)), S_OK);
    EXPECT_THAT(Status(), HasSubstr("The PDF has no end marker"));
}

TEST_F(DocumentView, MarksCharactersThatHideOrReorderText) {
    // The right-to-left override draws "00.1" as "1.00"; the literal text "[U+2068]" is the
    // document's own and is drawn as such.
    const std::string text =
        "Total: \u202E00.1\u202C EUR [U+2068]\n"
        "tab\tzero\u200Bwidth\u2066isolate\u2069 feed\f bom\uFEFF nel\u0085 tag\U000E0041 "
        "ls\u2028\r\n";
    ASSERT_EQ(Load(ToBytes(text)), S_OK);
    EXPECT_EQ(Shown(), Child<QWidget>("text"));
    const std::string shown =
        "Total: [U+202E]00.1[U+202C] EUR [U+2068]\n"
        "tab\tzero[U+200B]width[U+2066]isolate[U+2069] feed[U+000C] bom[U+FEFF] nel[U+0085] "
        "tag[U+E0041] ls[U+2028]\n";
    EXPECT_EQ(Text(), shown);
    const QString drawn = QString::fromStdString(shown);
    EXPECT_TRUE(DrawnAsMark(static_cast<int>(drawn.indexOf("[U+202E]")), 8));
    EXPECT_TRUE(DrawnAsMark(static_cast<int>(drawn.indexOf("[U+E0041]")), 9));
    EXPECT_FALSE(DrawnAsMark(static_cast<int>(drawn.indexOf("[U+2068]")), 8));
    EXPECT_THAT(Status(), HasSubstr("The text holds 10 characters that are invisible"));

    ASSERT_EQ(Load(ToBytes("Plain text\r\nwith \u00E9 and \t tabs\n")), S_OK);
    EXPECT_THAT(Status(), Not(HasSubstr("The text holds")));
}

TEST_F(DocumentView, FillsALargeTextInPartsAndSignsOnlyOnceItIsWhole) {
    // Over half a million characters, a right-to-left override near the end.
    std::string text;
    while (text.size() < 600 * 1024)
        text += "The quick brown fox jumps over the lazy dog, at " + std::to_string(text.size()) +
                ".\n";
    const int override_at = static_cast<int>(text.size()) + 7;
    text += "price: \u202E0001\n";
    auto* view = Child<QPlainTextEdit>("text");
    auto* sign = Child<QPushButton>("sign");
    // Each part put into the view, and whether Sign was enabled then.
    std::vector<std::pair<int, bool>> parts;
    QObject::connect(view, &QPlainTextEdit::textChanged, [&] {
        if (!view->document()->isEmpty())
            parts.emplace_back(view->document()->characterCount(), sign->isEnabled());
    });
    ASSERT_EQ(Load(ToBytes(text)), S_OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sign->isEnabled(); }, 20000));

    // Not EXPECT_EQ: a difference would print the whole text.
    EXPECT_TRUE(Text() == text.substr(0, override_at) + "[U+202E]0001\n");
    EXPECT_TRUE(DrawnAsMark(override_at, 8));
    ASSERT_GT(parts.size(), 2u);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        EXPECT_LT(parts[i].first, parts[i + 1].first);
        EXPECT_FALSE(parts[i].second) << "Sign was enabled with part " << i << " in the view";
    }
}

TEST_F(DocumentView, AlwaysShowsTypeSizeAndSha256) {
    struct Case {
        Bytes document;
        const char* type;
    };
    const Case cases[] = {
        {ToBytes("<?xml version=\"1.0\"?>\n<order id=\"7\"/>"), "(application/xml)"},
        {ToBytes("Order 42\n"), "(text/plain)"},
        {ToBytes(std::string("\x89PNG\r\n\x1A\n\0\0\0", 11)), "(image/png)"},
        {MakePdf(1), "(application/pdf)"},
        {ToBytes("%PDF-1.4 and nothing a reader can open"), "(application/pdf)"},
    };
    for (const bool view_shown : {true, false}) {
        ASSERT_EQ(control->ShowDocumentView(view_shown ? -1 : 0), S_OK);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            ASSERT_EQ(Load(c.document), S_OK);
            ASSERT_NE(Child<QLabel>("documentFacts"), nullptr);
            EXPECT_TRUE(Child<QLabel>("documentFacts")->isVisible());
            EXPECT_THAT(Facts(), HasSubstr(c.type));
            const QString size = QLocale().toString(static_cast<qulonglong>(c.document.size()));
            EXPECT_THAT(Facts(), HasSubstr("Size: " + size.toStdString() + " bytes"));
            const Bytes digest =
                Sha256({reinterpret_cast<const char*>(c.document.data()), c.document.size()});
            EXPECT_THAT(Facts(), HasSubstr("SHA-256: " + Hex(digest)));
        }
    }
    EXPECT_EQ(control->LoadDocument(Variant::FromLong(3).Get()), E_INVALIDARG);
}

}  // namespace
}  // namespace torvel::test
