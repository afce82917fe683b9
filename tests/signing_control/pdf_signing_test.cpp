// PDFs signed as PDFs on SoftHSM2 tokens, checked with pdfsig, qpdf --check and openssl cms:
// each kind of cross-reference, signed twice, visible and invisible, and the PDFs that cannot
// be signed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <QGuiApplication>
#include <QImage>

#include <functional>
#include <string>

#include "components/signing_control/pdf_signature.h"
#include "components/signing_control/pdf_signatures.h"
#include "components/signing_control/token_signer.h"
#include "tests/digest/test_tokens.h"
#include "tests/signing_control/cms_check.h"
#include "tests/signing_control/pdf_fixtures.h"
#include "tests/signing_control/test_pdf.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using signing_control::PdfSignatureOptions;
using signing_control::TokenSigner;
using ::testing::HasSubstr;

// 2024-03-01 12:34:56 UTC.
constexpr std::time_t kSigningTime = 1709296496;

pkcs11::Result<Bytes> SignOnToken(const char* token, std::span<const std::uint8_t> pdf,
                                  PdfSignatureOptions options = {.time = kSigningTime}) {
    TokenSigner signer({Tokens().module, token});
    auto result = signer.Sign(std::string_view(kPin), {}, [&](auto certificate, const auto& sign) {
        return signing_control::SignPdf(pdf, certificate, options, sign);
    });
    if (!result.Ok())
        return result.error();
    return std::move(result->cms);
}

// Qt's PDF writer draws text, which wants an application (offscreen here).
Bytes QtPdf() {
    if (!QCoreApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "pdf_signing_test";
        static char* argv[] = {name, nullptr};
        static auto* application = new QGuiApplication(argc, argv);
        (void)application;
    }
    return MakePdf(2);
}

const Bytes& CertificateOf(const char* token) {
    return token == std::string(kEcToken) ? Tokens().ec_certificate : Tokens().rsa_certificate;
}

std::string Tail(const Bytes& signed_pdf, std::size_t from) {
    return std::string(signed_pdf.begin() + static_cast<std::ptrdiff_t>(from), signed_pdf.end());
}

struct PdfCase {
    const char* name;
    std::function<Bytes()> make;
    const char* token;
    bool xref_stream;  // the update's section is a stream
};

void PrintTo(const PdfCase& c, std::ostream* out) {
    *out << c.name;
}

class PdfSigning : public ::testing::TestWithParam<PdfCase> {};

TEST_P(PdfSigning, KeepsTheOriginalAndEverySignatureValidates) {
    const PdfCase& c = GetParam();
    const Bytes original = c.make();
    ASSERT_FALSE(original.empty());
    const Bytes& certificate = CertificateOf(c.token);

    Bytes previous = original;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("signature " + std::to_string(round));
        const auto signed_pdf = SignOnToken(c.token, previous);
        ASSERT_TRUE(signed_pdf.Ok()) << signed_pdf.error().message;
        ASSERT_GT(signed_pdf->size(), previous.size());
        EXPECT_TRUE(std::equal(previous.begin(), previous.end(), signed_pdf->begin()));
        const std::string update = Tail(*signed_pdf, previous.size());
        EXPECT_EQ(update.find("trailer") == std::string::npos, c.xref_stream) << update;
        EXPECT_THAT(update, HasSubstr("/SubFilter /ETSI.CAdES.detached"));

        const PdfSignatureCheck check = CheckSignedPdf(*signed_pdf, certificate);
        EXPECT_EQ(check.signatures, round) << check.pdfsig;
        EXPECT_EQ(check.valid, round) << check.pdfsig;
        EXPECT_TRUE(check.last_covers_all) << check.pdfsig;
        EXPECT_TRUE(check.structure_ok) << check.qpdf;
        EXPECT_TRUE(check.cms_verified) << check.openssl;
        EXPECT_TRUE(HasSigningCertificateV2(check.cms));
        EXPECT_FALSE(HasSigningTime(check.cms));
        previous = *signed_pdf;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PdfSigning,
                         ::testing::Values(PdfCase{"ClassicTable", ClassicPdf, kRsaToken, false},
                                           PdfCase{"ClassicTableEc", ClassicPdf, kEcToken, false},
                                           PdfCase{"XrefStream", XrefStreamPdf, kRsaToken, true},
                                           PdfCase{"ObjectStreams",
                                                   [] { return WithObjectStreams(ClassicPdf()); },
                                                   kEcToken, true},
                                           PdfCase{"OwnUpdate", UpdatedPdf, kRsaToken, false},
                                           PdfCase{"QtWriter", QtPdf, kRsaToken, false}),
                         [](const auto& info) { return info.param.name; });

TEST(PdfSigningReport, NamesTheSignerAndTheTime) {
    const auto signed_pdf = SignOnToken(kRsaToken, ClassicPdf());
    ASSERT_TRUE(signed_pdf.Ok()) << signed_pdf.error().message;
    // Kept for a look with other readers.
    WriteFile(TORVEL_TEST_ARTIFACT_DIR "/signed.pdf",
              std::string(signed_pdf->begin(), signed_pdf->end()));
    const PdfSignatureCheck check = CheckSignedPdf(*signed_pdf, Tokens().rsa_certificate);
    EXPECT_THAT(check.pdfsig, HasSubstr("Signature Type: ETSI.CAdES.detached"));
    EXPECT_THAT(check.pdfsig, HasSubstr("Signing Time: Mar 01 2024 12:34:56"));
    const std::string update = Tail(*signed_pdf, ClassicPdf().size());
    EXPECT_THAT(update, HasSubstr("/M (D:20240301123456+00'00')"));
    EXPECT_THAT(update, HasSubstr("/Name (Torvel"));
}

std::unique_ptr<Poppler::Document> Open(const Bytes& pdf) {
    return Poppler::Document::loadFromData(
        QByteArray(reinterpret_cast<const char*>(pdf.data()), static_cast<qsizetype>(pdf.size())));
}

TEST(PdfSigningList, ShowsEachSignatureWithItsVerdict) {
    const auto once = SignOnToken(kRsaToken, ClassicPdf());
    ASSERT_TRUE(once.Ok()) << once.error().message;
    const auto twice = SignOnToken(kEcToken, *once);
    ASSERT_TRUE(twice.Ok()) << twice.error().message;
    EXPECT_EQ(signing_control::ExistingSignaturesText(*Open(ClassicPdf())), "");
    EXPECT_EQ(signing_control::ExistingSignaturesText(*Open(*twice)).toStdString(),
              "Signed by Torvel Test rsa, 2024-03-01 12:34 UTC: valid for the document as it was "
              "then\nSigned by Torvel Test ec, 2024-03-01 12:34 UTC: valid");

    // A changed colour in the first page's contents, which both signatures cover.
    Bytes changed = *twice;
    const std::string text(changed.begin(), changed.end());
    changed[text.find("0 0 1 rg") + 4] = '0';
    EXPECT_EQ(signing_control::ExistingSignaturesText(*Open(changed)).toStdString(),
              "Signed by Torvel Test rsa, 2024-03-01 12:34 UTC: INVALID: the document was changed "
              "after it\nSigned by Torvel Test ec, 2024-03-01 12:34 UTC: INVALID: the document "
              "was changed after it");
}

QImage LastPage(const Bytes& pdf) {
    const auto document = Open(pdf);
    if (!document || document->numPages() == 0)
        return {};
    return document->page(document->numPages() - 1)->renderToImage(72, 72);
}

TEST(PdfSigningLook, InvisibleByDefaultAndAStampWhenAsked) {
    const Bytes original = ClassicPdf();
    const QImage before = LastPage(original);
    ASSERT_FALSE(before.isNull());
    for (const bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        const auto signed_pdf =
            SignOnToken(kRsaToken, original, {.visible = visible, .time = kSigningTime});
        ASSERT_TRUE(signed_pdf.Ok()) << signed_pdf.error().message;
        const PdfSignatureCheck check = CheckSignedPdf(*signed_pdf, Tokens().rsa_certificate);
        EXPECT_EQ(check.valid, 1) << check.pdfsig;
        EXPECT_TRUE(check.structure_ok) << check.qpdf;
        const QImage after = LastPage(*signed_pdf);
        ASSERT_EQ(after.size(), before.size());
        // The stamp sits in the lower left corner, 36 points in from each edge.
        const QImage corner_before = before.copy(36, before.height() - 76, 220, 40);
        const QImage corner_after = after.copy(36, after.height() - 76, 220, 40);
        EXPECT_EQ(corner_before != corner_after, visible);
        EXPECT_EQ(before.copy(0, 0, before.width(), before.height() - 80),
                  after.copy(0, 0, after.width(), after.height() - 80));
    }
}

TEST(PdfSigningRefusals, SayWhyThePdfCannotBeSigned) {
    Bytes truncated = ClassicPdf();
    truncated.resize(truncated.size() - 60);
    Bytes misplaced = ClassicPdf();
    const std::string text(misplaced.begin(), misplaced.end());
    misplaced[text.rfind("startxref") + 10] = '9';
    const std::string not_pdf = "plain text";
    const struct {
        const char* name;
        Bytes pdf;
        const char* message;
    } cases[] = {
        {"encrypted", Encrypted(ClassicPdf()), "The PDF is encrypted"},
        {"certified against changes", CertifiedPdf(), "certified against changes"},
        {"cut short", truncated, "The PDF is damaged"},
        {"startxref points elsewhere", misplaced, "The PDF is damaged"},
        {"not a PDF", Bytes(not_pdf.begin(), not_pdf.end()), "The PDF is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.pdf.empty());
        const auto result = SignOnToken(kRsaToken, c.pdf);
        ASSERT_FALSE(result.Ok());
        EXPECT_THAT(result.error().message, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace torvel::test
