// PDFs made to exhaust or mislead the library: cross-reference streams that decode to more than
// the document's budget allows, object numbers at the top of their range, and references to
// objects that do not exist.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "components/pdf/signature_update.h"
#include "components/pdf/unseen_bytes.h"
#include "tests/pdf/pdf_fixtures.h"

namespace torvel::test {
namespace {

constexpr char kDamaged[] = "The PDF is damaged, so it cannot be signed as a PDF";
constexpr char kPage[] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << >> >>";

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

PdfBytes ToBytes(const std::string& text) {
    return PdfBytes(text.begin(), text.end());
}

// One page and a compressed cross-reference stream of /W [1 4 0] rows: objects 1 to 4 (the
// stream itself), then `free_rows` free entries.
PdfBytes WithFreeRows(std::size_t free_rows) {
    std::string out = "%PDF-1.5\n";
    const std::string bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage};
    std::string rows(5, '\0');
    auto row = [&rows](std::size_t offset) {
        rows += '\x01';
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((offset >> shift) & 0xFF);
    };
    for (int i = 0; i < 3; ++i) {
        row(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t section = out.size();
    row(section);
    rows.append(5 * free_rows, '\0');
    const std::string stream = Deflated(rows);
    out += "4 0 obj\n<< /Type /XRef /Size " + std::to_string(5 + free_rows) +
           " /W [1 4 0] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(stream.size()) +
           " >>\nstream\n" + stream + "\nendstream\nendobj\nstartxref\n" + std::to_string(section) +
           "\n%%EOF\n";
    return ToBytes(out);
}

pdf::Result<pdf::PreparedSignature> Prepare(const PdfBytes& pdf) {
    return pdf::PrepareSignature(pdf, {.signer = "Stand-in", .contents_room = 64});
}

// A few kilobytes whose cross-reference stream decodes to megabytes, or lists hundreds of
// thousands of entries, are refused; one within the budget reads and signs.
TEST(HostilePdf, CrossReferencesBeyondTheBudget) {
    struct Case {
        const char* name;
        std::size_t free_rows;
        bool within;
    };
    for (const Case& c : {Case{"within", 20'000, true}, Case{"too many entries", 150'000, false},
                          Case{"too many bytes decoded", 1'000'000, false}}) {
        SCOPED_TRACE(c.name);
        const PdfBytes pdf = WithFreeRows(c.free_rows);
        ASSERT_LT(pdf.size(), 8'000u);
        EXPECT_EQ(pdf::CountUnseenBytes(pdf).followed, c.within);
        const auto prepared = Prepare(pdf);
        ASSERT_EQ(prepared.Ok(), c.within);
        if (!c.within) {
            EXPECT_EQ(prepared.error().message, kDamaged);
        }
    }
}

// A table whose objects reach the top of the int range would give the update's new objects
// numbers that wrap into negative ones; a little below the top, they follow on.
TEST(HostilePdf, ObjectNumbersNearTheTop) {
    struct Case {
        int last;
        bool signs;
    };
    for (const Case& c : {Case{2'147'483'646, false}, Case{2'147'483'000, true}}) {
        SCOPED_TRACE(c.last);
        std::string out = "%PDF-1.4\n";
        std::string table = "xref\n0 1\n0000000000 65535 f\r\n1 3\n";
        const std::string bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage};
        char entry[24];
        for (int i = 0; i < 3; ++i) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", out.size());
            table += entry;
            out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
        }
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", out.size());
        table += std::to_string(c.last) + " 1\n" + entry;
        out += std::to_string(c.last) + " 0 obj\nnull\nendobj\n";
        const std::size_t section = out.size();
        out += table + "trailer\n<< /Size " + std::to_string(std::int64_t{c.last} + 1) +
               " /Root 1 0 R >>\nstartxref\n" + std::to_string(section) + "\n%%EOF\n";

        const auto original = ToBytes(out);
        auto prepared = Prepare(original);
        ASSERT_EQ(prepared.Ok(), c.signs);
        if (!c.signs) {
            EXPECT_EQ(prepared.error().message, kDamaged);
            continue;
        }
        const std::string update(prepared->update.begin(), prepared->update.end());
        EXPECT_NE(update.find(std::to_string(c.last + 1) + " 0 obj"), std::string::npos);
        EXPECT_EQ(update.find("-214748"), std::string::npos);
        auto whole = original;
        whole.insert(whole.end(), prepared->update.begin(), prepared->update.end());
        EXPECT_TRUE(pdf::CountUnseenBytes(whole).followed);
    }
}

// A reference to an object the file does not hold reads as null. The update copies the entries
// that hold one, so its new objects are numbered above it: otherwise the reference would name a
// new object, and a field list could list the stamp's drawing or the signature itself.
TEST(HostilePdf, ReferencesToMissingObjectsStayMissing) {
    struct Case {
        const char* name;
        const char* catalog_extra;
        const char* page_extra;
    };
    for (const Case& c :
         {Case{"in the fields", "/AcroForm << /Fields [40 0 R] >>", ""},
          Case{"in the annotations", "", "/Annots [40 0 R]"},
          Case{"deep in a catalog entry", "/Names << /Dests << /Kids [[40 0 R]] >> >>", ""}}) {
        SCOPED_TRACE(c.name);
        std::string out = "%PDF-1.4\n";
        std::string table = "xref\n0 4\n0000000000 65535 f\r\n";
        const std::string bodies[] = {
            std::string("<< /Type /Catalog /Pages 2 0 R ") + c.catalog_extra + " >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] ") + c.page_extra +
                " >>"};
        char entry[24];
        for (int i = 0; i < 3; ++i) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", out.size());
            table += entry;
            out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
        }
        const std::size_t section = out.size();
        out += table + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(section) +
               "\n%%EOF\n";

        const auto prepared = Prepare(ToBytes(out));
        ASSERT_TRUE(prepared.Ok());
        const std::string update(prepared->update.begin(), prepared->update.end());
        EXPECT_EQ(update.find("40 0 obj"), std::string::npos);
        EXPECT_EQ(update.rfind("41 0 obj", 0), 0u);
    }
}

}  // namespace
}  // namespace torvel::test
