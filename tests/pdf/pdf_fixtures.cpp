/*
 * Writes small PDFs as strings and looks into finished PDFs through outside programs. The
 * builders, except for the one with oversized cross-reference rows, start from one shared set of
 * numbered objects. They take the length of the output before each object is appended, so offsets,
 * tables and startxref agree with the bytes; anything inserted in front afterwards would break
 * them. Variants add objects from number 9 on, or pass a finished file through qpdf. The checks
 * write the bytes to a file, run qpdf or pdfsig on it and pick the results out of the printed
 * text.
 */
#include "tests/pdf/pdf_fixtures.h"

#include <cstdio>
#include <map>
#include <regex>

#include <zlib.h>

#include "tests/pdf/cms_check.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

// Fixed rather than computed, so a fixture has the same bytes on each run; an update repeats it
// unchanged in its own trailer.
constexpr char kId[] = "[<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";

// /Length counts the content alone: the line ends after "stream" and before "endstream" lie
// outside it. The first page's drawing, for example, gives /Length 27.
std::string Stream(const std::string& content) {
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// Objects 1 to 8: catalog, page tree root (with the media box), first page, an inner page
// tree node, last page, the two pages' contents, and the document information.
std::map<int, std::string> TwoPages(const std::string& catalog_extra = "") {
    // Classic relies on these numbers: it writes /Root 1 0 R and /Info 8 0 R whatever the map
    // holds. Objects that a caller adds therefore start at 9, and `catalog_extra` is what makes
    // the catalog refer to them.
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R" + catalog_extra + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 400 300] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << >> >>"},
        {4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>"},
        {5, "<< /Type /Page /Parent 4 0 R /Contents 7 0 R /Resources << >> >>"},
        {6, Stream("0 0 1 rg 40 40 200 100 re f")},
        {7, Stream("1 0 0 rg 40 140 200 100 re f")},
        {8, "<< /Title (Torvel fixture) /Producer (torvelhost tests) >>"},
    };
}

// Appends the objects to `out`, `after_first` after the first of them; gives their entries.
std::string Body(const std::map<int, std::string>& objects, std::string& out,
                 const std::string& after_first = "") {
    // Each object gets a subsection of its own ("5 1", then "9 1"), so the numbers may have gaps,
    // as they do in an update.
    std::string table;
    for (const auto& [number, body] : objects) {
        char entry[24];
        // The offset is the length of `out` before the object goes in, so `out` must already hold
        // the file from its first byte. An entry is exactly 20 bytes, 10 + 1 + 5 + 1 + 1 and the
        // two of the line end, because readers find entries by multiplying; the buffer has room
        // for the closing zero too.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", out.size());
        table += std::to_string(number) + " 1\n" + entry;
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        // Inserted once the first object is complete and before the next offset is taken, so later
        // entries stay right while no entry points at the inserted text.
        if (number == objects.begin()->first)
            out += after_first;
    }
    return table;
}

std::string Classic(const std::map<int, std::string>& objects, const std::string& version) {
    // The comment line of four bytes above 0x7F marks the file as binary for programs that would
    // otherwise treat it as text.
    std::string out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    const std::string entries = Body(objects, out);
    const std::size_t section = out.size();
    // /Size is one more than the highest object number: 9 for the objects 1 to 8, since the free
    // entry 0 counts as well.
    const int size = objects.rbegin()->first + 1;
    out += "xref\n0 1\n0000000000 65535 f\r\n" + entries + "trailer\n<< /Size " +
           std::to_string(size) + " /Root 1 0 R /Info 8 0 R /ID " + kId + " >>\nstartxref\n" +
           std::to_string(section) + "\n%%EOF\n";
    return out;
}

PdfBytes ToBytes(const std::string& text) {
    return PdfBytes(text.begin(), text.end());
}

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Gives an empty result unless qpdf exits with 0. Its status for mere warnings is not 0 either, so
// a rewrite with warnings also comes back empty; callers should check for that before using the
// bytes.
PdfBytes Qpdf(std::span<const std::uint8_t> pdf, std::vector<std::string> options) {
    TempDir dir;
    WriteFile(dir.File("in.pdf"), Text(pdf));
    // The arguments end up as input, options, output; `options` is taken by value because it is
    // extended here.
    options.insert(options.begin(), dir.File("in.pdf"));
    options.push_back(dir.File("out.pdf"));
    const ProcessResult result = RunProcess("/usr/bin/qpdf", "", {.arguments = options});
    return result.status == 0 ? ToBytes(ReadFile(dir.File("out.pdf"))) : PdfBytes();
}

// The length of the outer DER sequence, header included, or 0 when the bytes don't start with one.
// A short form 30 05 gives 2 + 5 = 7. In the long form 30 82 01 0A, two digits follow, the length
// is 0x010A = 266, and the result is 2 + 2 + 266 = 270. It can exceed the bytes present, so the
// caller limits it.
std::size_t DerLength(std::span<const std::uint8_t> der) {
    if (der.size() < 2 || der[0] != 0x30)
        return 0;
    if (der[1] < 0x80)
        return 2 + der[1];
    const std::size_t digits = der[1] & 0x7F;
    std::size_t length = 0;
    // The second condition keeps a header that is cut short from being read past its end.
    for (std::size_t i = 0; i < digits && 2 + i < der.size(); ++i)
        length = (length << 8) | der[2 + i];
    return 2 + digits + length;
}

// One object as qpdf shows it ("trailer" or "N,G"), a stream's data decoded when `data`.
std::string ShowObject(const std::string& file, const std::string& object, bool data = false) {
    std::vector<std::string> arguments = {"--show-object=" + object};
    if (data)
        arguments.push_back("--filtered-stream-data");
    arguments.push_back(file);
    return RunProcess("/usr/bin/qpdf", "", {.arguments = arguments}).out;
}

// The object a "/Key N G R" entry of `dictionary` refers to, as "N,G"; empty when absent.
std::string Reference(const std::string& dictionary, const std::string& key) {
    // "/Root 1 0 R" with the key "/Root" gives "1,0", the form --show-object takes. A value
    // written directly in the dictionary does not match and counts as absent. The key goes into
    // the pattern as it is, so it must hold no characters special to a regular expression.
    std::smatch match;
    if (!std::regex_search(dictionary, match, std::regex(key + " (\\d+) (\\d+) R")))
        return {};
    return match[1].str() + "," + match[2].str();
}

std::vector<PdfBytes> DssArray(const std::string& file, const std::string& store,
                               const std::string& key) {
    std::vector<PdfBytes> blobs;
    std::smatch match;
    // Takes what stands between the brackets: "/Certs [10 0 R]" leaves "10 0 R", which becomes
    // "10,0" below. A missing key gives no blobs.
    if (!std::regex_search(store, match, std::regex(key + " \\[([^\\]]*)\\]")))
        return blobs;
    // The iterator keeps pointers into the text and to the pattern, so both must be named objects
    // that outlive the loop.
    const std::string items = match[1].str();
    const std::regex reference("(\\d+) (\\d+) R");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), reference);
         it != std::sregex_iterator(); ++it) {
        blobs.push_back(ToBytes(ShowObject(file, (*it)[1].str() + "," + (*it)[2].str(), true)));
    }
    return blobs;
}

}  // namespace

DssContents ReadDss(std::span<const std::uint8_t> pdf) {
    TempDir dir;
    const std::string file = dir.File("in.pdf");
    WriteFile(file, Text(pdf));
    DssContents contents;
    const std::string root = Reference(ShowObject(file, "trailer"), "/Root");
    // Follows trailer, catalog and store one reference at a time. A missing link leaves `store`
    // empty, and the result is returned with nothing in it.
    const std::string store = root.empty() ? "" : Reference(ShowObject(file, root), "/DSS");
    if (store.empty())
        return contents;
    contents.store = ShowObject(file, store);
    contents.certificates = DssArray(file, contents.store, "/Certs");
    contents.ocsp_responses = DssArray(file, contents.store, "/OCSPs");
    contents.crls = DssArray(file, contents.store, "/CRLs");
    return contents;
}

PdfBytes ClassicPdf() {
    return ToBytes(Classic(TwoPages(), "1.4"));
}

// The table becomes object 9, a stream of binary rows. As there is no /Index, the rows must run
// from 0 to /Size - 1 without a gap: 10 rows of 7 bytes, so /Length is 70.
PdfBytes XrefStreamPdf() {
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    const auto objects = TwoPages();
    std::map<int, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int own = 9;
    // The stream lists itself, so its own offset must be noted before the rows are built.
    offsets[own] = out.size();
    // /W [1 4 2] makes a row of type, offset and generation. Row 0 is the free entry with
    // generation 65535; the length is given because the literal starts with zeros.
    std::string rows("\x00\x00\x00\x00\x00\xFF\xFF", 7);
    for (const auto& [number, offset] : offsets) {
        rows += '\x01';
        // Highest byte first: an offset of 0x1234 is written as 00 00 12 34.
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((offset >> shift) & 0xFF);
        rows += std::string(2, '\0');
    }
    out += std::to_string(own) + " 0 obj\n<< /Type /XRef /Size 10 /W [1 4 2] /Root 1 0 R /Info " +
           "8 0 R /ID " + kId + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[own]) + "\n%%EOF\n";
    return ToBytes(out);
}

PdfBytes UpdatedPdf(const std::string& between, const std::string& inside) {
    std::string out = Classic(TwoPages(), "1.4");
    // Taken before `between` is appended, since that text may hold a table of its own which the
    // search from the end would find instead. The leading line end keeps "startxref" from
    // matching, and the 1 steps over it to the keyword.
    const std::size_t previous = out.rfind("\nxref\n") + 1;
    out += between;
    // Only the replaced page 5 and its new contents 9 are listed; the other objects are reached
    // through /Prev.
    const std::string entries =
        Body({{5, "<< /Type /Page /Parent 4 0 R /Contents 9 0 R /Resources << >> >>"},
              {9, Stream("0 0.6 0 rg 40 40 300 200 re f")}},
             out, inside);
    const std::size_t section = out.size();
    out += "xref\n" + entries + "trailer\n<< /Size 10 /Root 1 0 R /Info 8 0 R /ID " + kId +
           " /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(section) +
           "\n%%EOF\n";
    return ToBytes(out);
}

PdfBytes XrefRowsBomb() {
    constexpr std::size_t kRows = std::size_t{64} << 20;
    // With /W [1 0 0] a row is a single byte, the type, so every byte of value 1 is one entry in
    // use.
    const std::string rows(kRows, '\x01');
    // The size goes in as the room available and comes back as the bytes written, hence the resize
    // after compressing.
    uLongf packed_size = compressBound(kRows);
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
              reinterpret_cast<const Bytef*>(rows.data()), kRows, 9);
    packed.resize(packed_size);
    std::string out = "%PDF-1.5\n";
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] >>"};
    for (int i = 0; i < 3; ++i)
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    std::size_t previous = 0;
    // Object 4 is the older section and object 5 points back to it, so following the chain means
    // decoding both streams.
    for (int number = 4; number <= 5; ++number) {
        const std::size_t section = out.size();
        const std::string prev = number == 5 ? " /Prev " + std::to_string(previous) : "";
        out += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size 6 /W [1 0 0] /Root 1 0 R" +
               prev + " /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
               " >>\nstream\n" + packed + "\nendstream\nendobj\n";
        previous = section;
    }
    out += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
    return ToBytes(out);
}

PdfBytes WithFormObject() {
    // As the catalog only refers to the form, an update can change the form by rewriting object 9
    // alone.
    auto objects = TwoPages(" /AcroForm 9 0 R");
    objects[9] = "<< /Fields [] /DA (/Helv 0 Tf 0 g) >>";
    return ToBytes(Classic(objects, "1.4"));
}

PdfBytes WithForeignDss(const std::string& certificate) {
    uLongf size = compressBound(static_cast<uLong>(certificate.size()));
    std::string deflated(size, '\0');
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
              reinterpret_cast<const Bytef*>(certificate.data()),
              static_cast<uLong>(certificate.size()), 9);
    deflated.resize(size);
    auto objects = TwoPages(" /DSS 9 0 R");
    // Both /Certs and the /VRI entry refer to the same stream, object 10. There are no /OCSPs or
    // /CRLs, so ReadDss gives one certificate and leaves the other two arrays empty.
    objects[9] = "<< /Certs [10 0 R] /VRI << /0123 << /Cert [10 0 R] >> >> >>";
    objects[10] = "<< /Filter /FlateDecode /Length " + std::to_string(deflated.size()) +
                  " >>\nstream\n" + deflated + "\nendstream";
    return ToBytes(Classic(objects, "1.7"));
}

PdfBytes CertifiedPdf() {
    auto objects = TwoPages(" /Perms << /DocMDP 9 0 R >>");
    // The byte range is all zeros and /Contents a single byte, so the file is useful for the
    // permission it declares, not for verifying a signature.
    objects[9] =
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Reference [<< "
        "/Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P 1 "
        "/V /1.2 >> >>] /ByteRange [0 0 0 0] /Contents <00> >>";
    return ToBytes(Classic(objects, "1.6"));
}

PdfBytes WithObjectStreams(std::span<const std::uint8_t> pdf) {
    return Qpdf(pdf, {"--object-streams=generate"});
}

PdfBytes Encrypted(std::span<const std::uint8_t> pdf) {
    // The values after --encrypt go by position: user password, owner password, key length. The
    // "--" ends them, so that the output name which Qpdf appends is not taken for one more.
    return Qpdf(pdf, {"--encrypt", "", "owner", "256", "--"});
}

PdfBytes Linearized(std::span<const std::uint8_t> pdf) {
    return Qpdf(pdf, {"--linearize"});
}

// Fills the result step by step. When no usable byte range is found it returns early: the counts
// and both reports are kept, while `cms` stays empty and `cms_verified` false.
PdfSignatureCheck CheckSignedPdf(std::span<const std::uint8_t> pdf,
                                 std::span<const std::uint8_t> certificate) {
    PdfSignatureCheck check;
    TempDir dir;
    WriteFile(dir.File("signed.pdf"), Text(pdf));

    check.pdfsig = RunProcess("/usr/bin/pdfsig", "", {.arguments = {dir.File("signed.pdf")}}).out;
    const std::regex signature("^Signature #\\d+:", std::regex::multiline);
    check.signatures = static_cast<int>(
        std::distance(std::sregex_iterator(check.pdfsig.begin(), check.pdfsig.end(), signature),
                      std::sregex_iterator()));
    for (std::size_t at = 0;
         (at = check.pdfsig.find("Signature is Valid.", at)) != std::string::npos; ++at) {
        ++check.valid;
    }
    const std::size_t last = check.pdfsig.rfind("Signature #");
    // Searching from the last heading on keeps an earlier signature's line from counting for the
    // last one.
    check.last_covers_all = last != std::string::npos &&
                            check.pdfsig.find("Total document signed", last) != std::string::npos;

    const ProcessResult qpdf =
        RunProcess("/usr/bin/qpdf", "", {.arguments = {"--check", dir.File("signed.pdf")}});
    check.structure_ok = qpdf.status == 0;
    check.qpdf = qpdf.out + qpdf.err;

    // The last signature's byte range as pdfsig read it from the signature dictionary:
    // "Signed Ranges: [a - b], [c - d]".
    const std::regex range_pattern("Signed Ranges: \\[(\\d+) - (\\d+)\\], \\[(\\d+) - (\\d+)\\]");
    std::smatch match;
    const std::string report = last == std::string::npos ? "" : check.pdfsig.substr(last);
    if (!std::regex_search(report, match, range_pattern))
        return check;
    const std::size_t bounds[4] = {std::stoul(match[1]), std::stoul(match[2]), std::stoul(match[3]),
                                   std::stoul(match[4])};
    // The report gives start and end, /ByteRange start and length: "[0 - 1000], [3000 - 4200]"
    // becomes 0, 1000, 3000, 1200.
    const std::size_t range[4] = {bounds[0], bounds[1] - bounds[0], bounds[2],
                                  bounds[3] - bounds[2]};
    const std::string text = Text(pdf);
    // Without this, substr could throw for a range past the end, and a gap too small for the two
    // angle brackets would make the hex length wrap around.
    if (range[2] + range[3] > pdf.size() || range[1] + 2 > range[2])
        return check;
    const std::string covered = text.substr(range[0], range[1]) + text.substr(range[2], range[3]);
    // The gap between the ranges is "<", the hex digits and ">". With the first range starting at
    // 0, its length is also the offset of "<": for 1000 and 3000 the digits start at 1001 and
    // number 1998, which is 999 bytes.
    const std::string hex = text.substr(range[1] + 1, range[2] - range[1] - 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        check.cms.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // The room kept for /Contents is usually larger than the CMS and filled up with zeros; these
    // are cut off here. Bytes that are no DER sequence leave nothing.
    check.cms.resize(std::min(check.cms.size(), DerLength(check.cms)));
    const PdfBytes content = ToBytes(covered);
    const CmsCheck cms = VerifyCms(check.cms, certificate, std::span(content));
    check.cms_verified = cms.verified;
    check.openssl = cms.output;
    return check;
}

}  // namespace torvel::test
