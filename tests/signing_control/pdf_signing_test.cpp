// PDFs signed as PDFs on SoftHSM2 tokens, checked with pdfsig, qpdf --check and openssl cms:
// each kind of cross-reference, signed twice, visible and invisible, and the PDFs that cannot
// be signed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <QGuiApplication>
#include <QImage>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>

#include "components/signing_control/pdf_signature.h"
#include "components/signing_control/pdf_signatures.h"
#include "components/signing_control/token_signer.h"
#include "tests/digest/test_tokens.h"
#include "tests/pdf/cms_check.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/signing_control/test_pdf.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using signing_control::PdfSignatureOptions;
using signing_control::TokenSigner;
using ::testing::HasSubstr;

// 2024-03-01 12:34:56 UTC.
constexpr std::time_t kSigningTime = 1709296496;

// Signs a PDF with the key of the named token and returns the whole signed file. TokenSigner hands
// the certificate and a signing function to the lambda, which lets SignPdf build the update around
// them. The default time is fixed so that dates in the output can be compared as text.
pkcs11::Result<Bytes> SignOnToken(const char* token, std::span<const std::uint8_t> pdf,
                                  PdfSignatureOptions options = {.time = kSigningTime}) {
    TokenSigner signer({Tokens().module, token});
    auto result = signer.Sign(std::string_view(kPin), {}, [&](auto certificate, const auto& sign) {
        return signing_control::SignPdf(pdf, certificate, options, sign);
    });
    if (!result.Ok())
        return result.error();
    // The field is called cms, but here it holds what SignPdf returned: the pieces of the complete
    // PDF, joined into one run of bytes.
    return result->cms.Joined();
}

// Qt's PDF writer draws text, which wants an application (offscreen here).
Bytes QtPdf() {
    // Qt allows one application object per process, so an existing one is reused.
    if (!QCoreApplication::instance()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static like the application itself.
        static int argc = 1;
        static char name[] = "pdf_signing_test";
        static char* argv[] = {name, nullptr};
        // Never deleted, so it stays valid for later tests in the same process.
        static auto* application = new QGuiApplication(argc, argv);
        (void)application;
    }
    return MakePdf(2);
}

const Bytes& CertificateOf(const char* token) {
    // The std::string makes this a comparison of text rather than of pointers. Every name other
    // than the EC token's gets the RSA certificate.
    return token == std::string(kEcToken) ? Tokens().ec_certificate : Tokens().rsa_certificate;
}

// The bytes from the given offset on, which is the appended update when the offset is the size of
// the PDF before signing. The offset must not exceed the size of signed_pdf.
std::string Tail(const Bytes& signed_pdf, std::size_t from) {
    return std::string(signed_pdf.begin() + static_cast<std::ptrdiff_t>(from), signed_pdf.end());
}

// One row of the table below. The PDF is given as a function, so it is built when its test runs
// and not while the tests are being registered.
struct PdfCase {
    const char* name;
    std::function<Bytes()> make;
    const char* token;
    bool xref_stream;  // the update's section is a stream
};

// GoogleTest finds this by its name and uses it to print the parameter, which would otherwise
// appear as raw bytes.
void PrintTo(const PdfCase& c, std::ostream* out) {
    *out << c.name;
}

class PdfSigning : public ::testing::TestWithParam<PdfCase> {};

// Signs the same PDF twice, feeding the first result into the second round. In round 2 both
// signatures must be valid, which shows that the second update did not disturb the bytes covered
// by the first.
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
        // Guards the comparison below, which reads previous.size() bytes from the signed file.
        ASSERT_GT(signed_pdf->size(), previous.size());
        // Signing may only append: a changed earlier byte would break the signatures that cover
        // it.
        EXPECT_TRUE(std::equal(previous.begin(), previous.end(), signed_pdf->begin()));
        const std::string update = Tail(*signed_pdf, previous.size());
        // The keyword "trailer" belongs to a classic cross-reference table, so its absence from
        // the update must match the row's xref_stream flag.
        EXPECT_EQ(update.find("trailer") == std::string::npos, c.xref_stream) << update;
        EXPECT_THAT(update, HasSubstr("/SubFilter /ETSI.CAdES.detached"));

        const PdfSignatureCheck check = CheckSignedPdf(*signed_pdf, certificate);
        EXPECT_EQ(check.signatures, round) << check.pdfsig;
        EXPECT_EQ(check.valid, round) << check.pdfsig;
        EXPECT_TRUE(check.last_covers_all) << check.pdfsig;
        EXPECT_TRUE(check.structure_ok) << check.qpdf;
        EXPECT_TRUE(check.cms_verified) << check.openssl;
        // The CMS names its certificate in a signed attribute but holds no signing time. For a PDF
        // the time stands in the signature dictionary's /M entry instead.
        EXPECT_TRUE(HasSigningCertificateV2(check.cms));
        EXPECT_FALSE(HasSigningTime(check.cms));
        previous = *signed_pdf;
    }
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PdfSigning,
    ::testing::Values(PdfCase{"ClassicTable", ClassicPdf, kRsaToken, false},
                      PdfCase{"ClassicTableEc", ClassicPdf, kEcToken, false},
                      PdfCase{"XrefStream", XrefStreamPdf, kRsaToken, true},
                      PdfCase{"ObjectStreams", [] { return WithObjectStreams(ClassicPdf()); },
                              kEcToken, true},
                      PdfCase{"OwnUpdate", [] { return UpdatedPdf(); }, kRsaToken, false},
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
    // ClassicPdf is called again just for its length, which relies on it giving the same size each
    // time.
    const std::string update = Tail(*signed_pdf, ClassicPdf().size());
    // The fixed signing time as a PDF date: year 2024, month 03, day 01, then 12:34:56 with a zero
    // offset from UTC.
    EXPECT_THAT(update, HasSubstr("/M (D:20240301123456+00'00')"));
    EXPECT_THAT(update, HasSubstr("/Name (Torvel"));
}

// A key in memory and a self-signed certificate for it with the given common name (UTF-8), to
// sign with names no test token holds.
struct SoftwareSigner {
    // Freed by EVP_PKEY_free when the last copy of the signer goes.
    std::shared_ptr<EVP_PKEY> key;
    Bytes certificate;

    explicit SoftwareSigner(const std::string& common_name)
        : key(EVP_RSA_gen(2048), EVP_PKEY_free) {
        const std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
        // The version field counts from zero, so 2 means X.509 v3.
        X509_set_version(x509.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 7);
        // This points into the certificate, so it is filled in place and must not be freed. A
        // length of -1 below makes OpenSSL measure the text up to its terminating zero.
        X509_NAME* name = X509_get_subject_name(x509.get());
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Torvel Tests"), -1, -1,
                                   0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                                   -1, 0);
        // Issuer equals subject, as in a self-signed certificate. The name is copied, so both
        // entries must be added before this line.
        X509_set_issuer_name(x509.get(), name);
        // Valid from an hour ago, which tolerates small clock differences, to a year from now.
        X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600L * 24 * 365);
        X509_set_pubkey(x509.get(), key.get());
        // Must follow all the setters, since the signature covers the fields as they are at this
        // point.
        X509_sign(x509.get(), key.get(), EVP_sha256());
        unsigned char* der = nullptr;
        // With a null pointer passed in, i2d_X509 allocates the buffer, which is released below. A
        // negative length means failure and leaves the certificate empty, which the test asserts
        // against.
        const int length = i2d_X509(x509.get(), &der);
        certificate.assign(der, der + std::max(length, 0));
        OPENSSL_free(der);
    }

    // PKCS#1 v1.5 over the DigestInfo, as the token's CKM_RSA_PKCS signs it.
    pkcs11::Result<Bytes> Sign(std::span<const std::uint8_t> digest) const {
        const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
        std::size_t length = 0;
        // Naming SHA-256 makes OpenSSL wrap the given digest in the DigestInfo, so the input has
        // to be a 32-byte hash. The last call has no output buffer and only reports the room
        // needed, 256 bytes for a 2048-bit key.
        if (EVP_PKEY_sign_init(context.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) != 1 ||
            EVP_PKEY_sign(context.get(), nullptr, &length, digest.data(), digest.size()) != 1) {
            return pkcs11::Error{pkcs11::ErrorKind::kToken, CKR_OK, "signing failed"};
        }
        Bytes signature(length);
        EVP_PKEY_sign(context.get(), signature.data(), &length, digest.data(), digest.size());
        // The second call stores the real length, which may be smaller than the room asked for.
        signature.resize(length);
        return signature;
    }
};

// The signature dictionary holds the signer's name before its byte range and /Contents: names
// that look like those keys, or that need escapes or UTF-16, leave them where they were written.
TEST(PdfSigningNames, AnyCommonNameGivesAValidSignature) {
    // pdfsig shows the name as it is, but for the backslashes it doubles.
    const struct {
        std::string name;
        // What pdfsig is expected to print. A name ending in one backslash, for example, is shown
        // ending in two.
        std::string shown;
    } names[] = {
        {"Mallory /Contents x", "Mallory /Contents x"},
        {"Mallory /ByteRange [0 x", "Mallory /ByteRange [0 x"},
        {"Mallory (a)) \\( b\\", "Mallory (a)) \\\\( b\\\\"},
        {"Mallory /Contents <00> /ByteRange [0 1 2 3] (",
         "Mallory /Contents <00> /ByteRange [0 1 2 3] ("},
        {"\xD0\x9C\xD0\xB0\xD0\xBB\xD0\xBB\xD0\xBE\xD1\x80\xD0\xB8 \xE7\xBD\xB2\xE5\x90\x8D",
         "\xD0\x9C\xD0\xB0\xD0\xBB\xD0\xBB\xD0\xBE\xD1\x80\xD0\xB8 \xE7\xBD\xB2\xE5\x90\x8D"},
    };
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(name);
        // One key and certificate serve both the invisible and the visible signature of this name.
        const SoftwareSigner signer(name);
        ASSERT_FALSE(signer.certificate.empty());
        const Bytes original = ClassicPdf();
        for (const bool visible : {false, true}) {
            const auto signed_pdf = signing_control::SignPdf(
                original, signer.certificate, {.visible = visible, .time = kSigningTime},
                [&](std::span<const std::uint8_t> digest) { return signer.Sign(digest); });
            ASSERT_TRUE(signed_pdf.Ok()) << signed_pdf.error().message;
            const PdfSignatureCheck check =
                CheckSignedPdf(signed_pdf->Joined(), signer.certificate);
            EXPECT_EQ(check.valid, 1) << check.pdfsig;
            EXPECT_TRUE(check.last_covers_all) << check.pdfsig;
            EXPECT_TRUE(check.structure_ok) << check.qpdf;
            EXPECT_TRUE(check.cms_verified) << check.openssl;
            EXPECT_THAT(check.pdfsig, HasSubstr("Signer Certificate Common Name: " + shown));
        }
    }
}

// Opens a PDF with Poppler from a copy of its bytes. The result is null if it cannot be loaded, so
// it may be dereferenced directly only for PDFs known to be readable.
std::unique_ptr<Poppler::Document> Open(const Bytes& pdf) {
    return Poppler::Document::loadFromData(
        QByteArray(reinterpret_cast<const char*>(pdf.data()), static_cast<qsizetype>(pdf.size())));
}

TEST(PdfSigningList, ShowsEachSignatureWithItsVerdict) {
    const auto once = SignOnToken(kRsaToken, ClassicPdf());
    ASSERT_TRUE(once.Ok()) << once.error().message;
    // Signed by two different tokens, so each line of the list can be matched to its signature.
    const auto twice = SignOnToken(kEcToken, *once);
    ASSERT_TRUE(twice.Ok()) << twice.error().message;
    // A PDF without signatures gives an empty text rather than a message.
    EXPECT_EQ(signing_control::ExistingSignaturesText(*Open(ClassicPdf())), "");
    // The first signature covers the file only up to the second update, hence the longer verdict.
    // The second covers everything.
    EXPECT_EQ(signing_control::ExistingSignaturesText(*Open(*twice)).toStdString(),
              "Signed by Torvel Test rsa, 2024-03-01 12:34 UTC: valid for the document as it was "
              "then\nSigned by Torvel Test ec, 2024-03-01 12:34 UTC: valid");

    // A changed colour in the first page's contents, which both signatures cover.
    Bytes changed = *twice;
    const std::string text(changed.begin(), changed.end());
    // Offset 4 in "0 0 1 rg" is the 1, so blue becomes black. The length stays the same, which
    // keeps the cross-reference offsets and byte ranges in place and leaves the content as the
    // only change.
    changed[text.find("0 0 1 rg") + 4] = '0';
    EXPECT_EQ(signing_control::ExistingSignaturesText(*Open(changed)).toStdString(),
              "Signed by Torvel Test rsa, 2024-03-01 12:34 UTC: INVALID: the document was changed "
              "after it\nSigned by Torvel Test ec, 2024-03-01 12:34 UTC: INVALID: the document "
              "was changed after it");
}

// Draws the last page at 72 dpi, where one pixel is one PDF point, so positions in points can be
// used as pixel positions. Gives a null image if the PDF does not open or has no pages.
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
        // Image rows count from the top, so the strip starts 76 rows above the bottom edge and is
        // 40 high, ending 36 above it. On a page 792 high these are rows 716 to 755.
        const QImage corner_after = after.copy(36, after.height() - 76, 220, 40);
        // Works both ways: the stamp must change the corner, and an invisible signature must leave
        // it pixel for pixel alike.
        EXPECT_EQ(corner_before != corner_after, visible);
        // All above the bottom 80 rows must stay as it was, which leaves 4 rows between this area
        // and the top of the stamp's strip.
        EXPECT_EQ(before.copy(0, 0, before.width(), before.height() - 80),
                  after.copy(0, 0, after.width(), after.height() - 80));
    }
}

TEST(PdfSigningRefusals, SayWhyThePdfCannotBeSigned) {
    Bytes truncated = ClassicPdf();
    // Takes off the end of the file, where a reader looks for startxref and the end marker.
    truncated.resize(truncated.size() - 60);
    Bytes misplaced = ClassicPdf();
    const std::string text(misplaced.begin(), misplaced.end());
    // The keyword has 9 letters, so offset 10 skips the line end and hits the first digit of the
    // number: 565, for example, would become 965.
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
        // Keeps a fixture that failed to build from passing as a refused PDF.
        ASSERT_FALSE(c.pdf.empty());
        const auto result = SignOnToken(kRsaToken, c.pdf);
        ASSERT_FALSE(result.Ok());
        EXPECT_THAT(result.error().message, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace torvel::test
