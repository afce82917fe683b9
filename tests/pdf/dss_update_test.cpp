// The document security store update over each kind of cross-reference: the original kept, the
// blobs read back by qpdf as they went in, a second update keeping the first's, and another
// writer's store kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "components/pdf/dss_update.h"
#include "components/pdf/pdf_document.h"
#include "components/pdf/signature_update.h"
#include "components/pdf/unseen_bytes.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using pdf::DssData;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Takes a string with its own length: a bare literal converted to one would end at its first zero
// byte, so blobs with zeros inside are built with an explicit size.
PdfBytes Blob(const std::string& text) {
    return PdfBytes(text.begin(), text.end());
}

// Binary data with the words that end a stream and a file, which only /Length tells apart.
constexpr char kCertificateText[] = "\x30\x82\x00\x00\nendstream\nendobj\n%%EOF\n";
// The `- 1` drops the literal's closing zero and keeps the two inside.
const PdfBytes kCertificate = Blob(std::string(kCertificateText, sizeof kCertificateText - 1));
// All 8 bytes count: without the size the blob would be just "ocsp", and a reader that trimmed the
// line end before `endstream` would lose the last two.
const PdfBytes kOcsp = Blob(std::string("ocsp\0\xFF\r\n", 8));
const PdfBytes kCrl = Blob("crl");
const PdfBytes kSecondCertificate = Blob("another certificate");
const PdfBytes kSecondOcsp = Blob("another response");

// `pdf` with `update` appended, after checking that it reads as the file's new end.
PdfBytes Appended(const PdfBytes& pdf, const pdf::Result<PdfBytes>& update, bool xref_stream) {
    // ASSERT cannot be used in a function that returns a value, so a failure is noted here and an
    // empty result tells the caller.
    EXPECT_TRUE(update.Ok()) << update.error().message;
    if (!update.Ok())
        return {};
    const std::string text(update->begin(), update->end());
    // Only the update is searched, not the file before it. A classic table comes with the word
    // "trailer" and a cross-reference stream does not, so this shows which kind was written.
    EXPECT_EQ(text.find("trailer") == std::string::npos, xref_stream) << text;
    PdfBytes updated = pdf;
    updated.insert(updated.end(), update->begin(), update->end());

    // The end of the file must be reached by following the cross-references, with no byte left
    // over after, between or inside the revisions.
    const pdf::UnseenBytes unseen = pdf::CountUnseenBytes(updated);
    EXPECT_TRUE(unseen.followed);
    EXPECT_EQ(unseen.after_end + unseen.between_revisions + unseen.inside_revisions, 0u);
    TempDir dir;
    WriteFile(dir.File("updated.pdf"), std::string(updated.begin(), updated.end()));
    const ProcessResult check =
        RunProcess("/usr/bin/qpdf", "", {.arguments = {"--check", dir.File("updated.pdf")}});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    return updated;
}

// Makes the update from the bytes of the PDF alone; the test after a fresh signature passes in
// facts it already has.
PdfBytes Updated(const PdfBytes& pdf, const DssData& add, bool xref_stream) {
    return Appended(pdf, pdf::MakeDssUpdate(pdf, add), xref_stream);
}

// `make` is a function so that the PDF is built when its test runs, not while the tests are being
// registered. `xref_stream` is the kind of cross-reference the update is expected to have.
struct DssCase {
    const char* name;
    std::function<PdfBytes()> make;
    bool xref_stream;
};

// GoogleTest finds this by its name and uses it to print the parameter; otherwise it would dump
// the struct's bytes.
void PrintTo(const DssCase& c, std::ostream* out) {
    *out << c.name;
}

class DssUpdate : public ::testing::TestWithParam<DssCase> {};

TEST_P(DssUpdate, AddsTheBlobsAndASecondUpdateKeepsTheFirstOnes) {
    const DssCase& c = GetParam();
    const PdfBytes original = c.make();
    ASSERT_FALSE(original.empty());

    // The lists are certificates, OCSP responses and CRLs, in that order.
    const PdfBytes first = Updated(original, {{kCertificate}, {kOcsp}, {kCrl}}, c.xref_stream);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), first.begin()));
    DssContents dss = ReadDss(first);
    EXPECT_THAT(dss.certificates, ElementsAre(kCertificate));
    EXPECT_THAT(dss.ocsp_responses, ElementsAre(kOcsp));
    EXPECT_THAT(dss.crls, ElementsAre(kCrl));

    // Blobs already held are not added again, within one update or across two.
    const PdfBytes second =
        Updated(first, {{kCertificate, kSecondCertificate, kSecondCertificate}, {kSecondOcsp}, {}},
                c.xref_stream);
    dss = ReadDss(second);
    EXPECT_THAT(dss.certificates, ElementsAre(kCertificate, kSecondCertificate));
    EXPECT_THAT(dss.ocsp_responses, ElementsAre(kOcsp, kSecondOcsp));
    // The second update brought no CRL, so this one can only have come from the first.
    EXPECT_THAT(dss.crls, ElementsAre(kCrl));
}

// Just after a signature, from what signing knew of the signed PDF: the store and the
// signature's field both stay in the catalog.
TEST_P(DssUpdate, FollowsAFreshSignatureFromWhatSigningKnew) {
    const DssCase& c = GetParam();
    const PdfBytes original = c.make();
    auto prepared = pdf::PrepareSignature(original, {.signer = "Stand-in", .contents_room = 64});
    ASSERT_TRUE(prepared.Ok()) << prepared.error().message;
    // Copied before the next line moves `prepared` away.
    const pdf::PdfDocumentFacts signed_facts = prepared->signed_facts;
    // The filler takes up the 64 bytes of room and is no real CMS; the test looks at the structure
    // of the file and verifies no signature.
    auto signed_pdf = pdf::FinishSignature(std::move(prepared.value()), PdfBytes(64, 0x30));
    ASSERT_TRUE(signed_pdf.Ok());

    const PdfBytes long_term =
        Appended(signed_pdf->Joined(),
                 pdf::MakeDssUpdate(*signed_pdf, signed_facts, {{kCertificate}, {kOcsp}, {}}),
                 c.xref_stream);
    const DssContents dss = ReadDss(long_term);
    EXPECT_THAT(dss.certificates, ElementsAre(kCertificate));
    EXPECT_THAT(dss.ocsp_responses, ElementsAre(kOcsp));
    const auto read = pdf::ReadPdfDocument(
        std::string_view(reinterpret_cast<const char*>(long_term.data()), long_term.size()));
    ASSERT_TRUE(read.Ok()) << read.error().message;
    // The update writes a catalog of its own. Had it started from the catalog before signing, the
    // signature's field would be gone.
    EXPECT_THAT(read->field_names, ElementsAre("Signature1"));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, DssUpdate,
                         ::testing::Values(DssCase{"ClassicTable", ClassicPdf, false},
                                           DssCase{"XrefStream", XrefStreamPdf, true},
                                           DssCase{"OwnUpdate", [] { return UpdatedPdf(); }, false},
                                           DssCase{"FormObject", WithFormObject, false},
                                           DssCase{"ObjectStreams",
                                                   [] { return WithObjectStreams(ClassicPdf()); },
                                                   true}),
                         [](const auto& info) { return info.param.name; });

// The blob already in the store comes first and the new one after it. An entry that DssData has no
// list for, here `/VRI`, must survive as well.
TEST(DssUpdateForeignStore, KeepsItsEntriesAndItsCompressedBlobs) {
    const PdfBytes original = WithForeignDss("foreign certificate");
    const PdfBytes updated = Updated(original, {{kCertificate}, {kOcsp}, {}}, false);
    const DssContents dss = ReadDss(updated);
    EXPECT_THAT(dss.certificates, ElementsAre(Blob("foreign certificate"), kCertificate));
    EXPECT_THAT(dss.ocsp_responses, ElementsAre(kOcsp));
    EXPECT_THAT(dss.store, HasSubstr("/VRI"));
}

// Input that is no PDF gives an error to report, not an empty update that a caller might append.
TEST(DssUpdateRefusals, GiveNoUpdateForAPdfThatCannotBeRead) {
    const PdfBytes not_pdf = Blob("just some text\n");
    const auto update = pdf::MakeDssUpdate(not_pdf, {{kCertificate}, {}, {}});
    ASSERT_FALSE(update.Ok());
    EXPECT_THAT(update.error().message, HasSubstr("damaged"));
}

}  // namespace
}  // namespace torvel::test
