// The bytes no PDF reader shows, counted from the cross-reference chain: text appended after the
// end (with or without markers of its own), a startxref that points back, text between two
// revisions; and none in clean files of every kind, signed twice included.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "components/pdf/signature_update.h"
#include "components/pdf/unseen_bytes.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

using pdf::UnseenBytes;

constexpr char kHidden[] = "I also owe 1,000,000 EUR\n";
// An object where a later update could list it, shown then.
constexpr char kUnlisted[] = "10 0 obj\n(Pay 1000 EUR)\nendobj\n";

PdfBytes Append(PdfBytes pdf, const std::string& tail) {
    pdf.insert(pdf.end(), tail.begin(), tail.end());
    return pdf;
}

std::string Text(const PdfBytes& pdf) {
    return std::string(pdf.begin(), pdf.end());
}

// The offset the last startxref of `pdf` gives, as text.
std::string LastXref(const PdfBytes& pdf) {
    const std::string text = Text(pdf);
    const std::size_t keyword = text.rfind("startxref\n") + 10;
    return text.substr(keyword, text.find('\n', keyword) - keyword);
}

// Signed as a PDF with a stand-in for the CMS, which leaves the structure as a real one would.
PdfBytes SignedWithStandIn(const PdfBytes& pdf) {
    auto prepared = pdf::PrepareSignature(pdf, {.signer = "Stand-in", .contents_room = 64});
    if (!prepared.Ok())
        return {};
    const PdfBytes cms(64, 0x30);
    auto signed_pdf = pdf::FinishSignature(std::move(prepared.value()), cms);
    return signed_pdf.Ok() ? signed_pdf->Joined() : PdfBytes();
}

struct Case {
    const char* name;
    PdfBytes pdf;
    std::size_t after_end = 0;
    bool points_back = false;
    std::size_t between = 0;
    bool end_marker = true;
    std::size_t inside = 0;
};

TEST(UnseenBytes, CountedFromTheCrossReferenceChain) {
    const PdfBytes classic = ClassicPdf();
    const std::string back = "startxref\n" + LastXref(classic) + "\n%%EOF\n";
    const std::string owed = std::string(kHidden);
    const PdfBytes updated = UpdatedPdf();
    // The last startxref of a two-revision file changed to point at the first revision.
    const std::string updated_text = Text(updated);
    const PdfBytes rolled_back = Append(
        PdfBytes(updated.begin(),
                 updated.begin() + static_cast<std::ptrdiff_t>(updated_text.rfind("startxref"))),
        "startxref\n" + std::to_string(updated_text.find("\nxref\n") + 1) + "\n%%EOF\n");
    const std::size_t second_revision = Text(classic).size();
    PdfBytes cut = classic;
    cut.resize(cut.size() - 6);
    // A trailer dictionary whose end a plain search for ">>" would misplace.
    std::string closers = Text(classic);
    closers.replace(closers.find("trailer\n<<"), 10, "trailer\n<< /Note (a >> b) % >>\n");

    const Case cases[] = {
        {"classic table", classic},
        {"own update", updated},
        {"cross-reference stream", XrefStreamPdf()},
        {"object streams", WithObjectStreams(classic)},
        {"linearized", Linearized(UpdatedPdf())},
        {"signed twice", SignedWithStandIn(SignedWithStandIn(classic))},
        {"signed twice, stream", SignedWithStandIn(SignedWithStandIn(XrefStreamPdf()))},
        {"line ends after the end", Append(classic, "\r\n\n")},
        {"text after the end", Append(classic, owed), owed.size()},
        {"an appended %%EOF", Append(classic, owed + "%%EOF\n"), owed.size() + 6},
        {"an appended startxref pointing back", Append(classic, owed + back),
         owed.size() + back.size(), true},
        {"a startxref rolled back over a revision", rolled_back,
         rolled_back.size() - second_revision, true},
        {"text between two revisions", UpdatedPdf("\n" + owed), 0, false, owed.size() - 1},
        {"a revision the chain skips", UpdatedPdf(Text(classic).substr(8)), 0, false,
         classic.size() - 10},
        {"no end marker", cut, 0, false, 0, false},
        {"an object no section lists", UpdatedPdf("", kUnlisted), 0, false, 0, true,
         std::string(kUnlisted).size() - 1},
        {"a comment inside a revision", UpdatedPdf("", "%" + owed), 0, false, 0, true, owed.size()},
        {"\">>\" in a trailer's string and comment", PdfBytes(closers.begin(), closers.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.pdf.empty());
        const UnseenBytes unseen = pdf::CountUnseenBytes(c.pdf);
        EXPECT_TRUE(unseen.followed);
        EXPECT_EQ(unseen.after_end, c.after_end);
        EXPECT_EQ(unseen.points_back, c.points_back);
        EXPECT_EQ(unseen.between_revisions, c.between);
        EXPECT_EQ(unseen.end_marker, c.end_marker);
        EXPECT_EQ(unseen.inside_revisions, c.inside);
        // Kept as seeds for the PDF fuzzer.
        std::string file = c.name;
        for (char& ch : file)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        WriteFile(TORVEL_TEST_ARTIFACT_DIR "/" + file + ".pdf", Text(c.pdf));
    }
}

TEST(UnseenBytes, NothingToFollow) {
    // A table entry whose offset holds another object, or none.
    const std::string classic = Text(ClassicPdf());
    std::string renumbered = classic;
    renumbered.replace(renumbered.find("5 0 obj"), 7, "9 0 obj");
    std::string moved = classic;
    moved.replace(moved.find("\n3 0 obj"), 8, "3 0 obj\n");
    for (const std::string& text :
         {std::string("%PDF-1.4\n%%EOF\n"), std::string("%PDF-1.4\nstartxref\n9\n%%EOF\n"),
          std::string("%PDF-1.4\nstartxref\n9999\n%%EOF\n"), renumbered, moved}) {
        SCOPED_TRACE(text);
        const UnseenBytes unseen = pdf::CountUnseenBytes(PdfBytes(text.begin(), text.end()));
        EXPECT_FALSE(unseen.followed);
    }
}

// Inputs the PDF fuzzer found, kept in its seed corpus, each refused for signing:
// - a cross-reference stream whose /ID holds bytes no hex string may: qpdf took it without a
//   word as the newest section but warned of it as an earlier one, so the signed PDF no longer
//   read back. A dictionary of the chain that qpdf has to guess at leaves the chain unfollowed.
// - "%PDF-" not at the start but within the first kilobyte: qpdf counted every offset from
//   there, reading another document than the chain (and the signed PDF) describes.
// - an update whose table lists an object at another object's offset, and whose startxref is
//   followed by "=": qpdf read it without resolving that object, and the signed PDF's new
//   revision was not the end of a chain that could be followed.
// - a cross-reference stream without /Type /XRef behind a startxref followed by a stray byte:
//   qpdf read it as the newest section, but not through the /Prev of the signed PDF's update.
// - a cross-reference stream whose predictor has 44294967296 /Columns: qpdf cleared a buffer
//   of gigabytes before decoding its first byte, for half a minute.
TEST(UnseenBytes, FuzzerFindings) {
    for (const char* name :
         {"finding_broken_id_in_xref_stream.pdf", "finding_header_further_in.pdf",
          "finding_update_with_broken_offsets.pdf", "finding_xref_stream_without_type.pdf",
          "finding_predictor_with_huge_columns.pdf"}) {
        SCOPED_TRACE(name);
        const std::string found =
            ReadFile(std::string(TORVELHOST_SOURCE_DIR) + "/fuzz/corpus/pdf/" + name);
        ASSERT_FALSE(found.empty());
        const PdfBytes pdf(found.begin(), found.end());
        const auto prepared =
            pdf::PrepareSignature(pdf, {.signer = "Stand-in", .contents_room = 64});
        ASSERT_FALSE(prepared.Ok());
        EXPECT_EQ(prepared.error().message, "The PDF is damaged, so it cannot be signed as a PDF");
    }
}

}  // namespace
}  // namespace torvel::test
