#include "components/pdf/pdf_document.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <set>
#include <string_view>

#include "components/pdf/xref_chain.h"

namespace torvel::pdf {
namespace {

constexpr std::string_view kHeader = "%PDF-";
constexpr char kDamaged[] = "The PDF is damaged, so it cannot be signed as a PDF";
constexpr char kEncrypted[] = "The PDF is encrypted, so it cannot be signed as a PDF";
constexpr char kCertified[] = "The PDF is certified against changes, so it cannot be signed";
// Page trees deeper than this are taken for loops.
constexpr int kMaxPageTreeDepth = 64;

Error Refusal(const char* message) {
    return {message};
}

PdfRef RefOf(QPDFObjectHandle object) {
    return {object.getObjectID(), object.getGeneration()};
}

PdfEntries EntriesOf(QPDFObjectHandle dictionary,
                     std::initializer_list<std::string_view> left_out) {
    PdfEntries entries;
    for (const std::string& key : dictionary.getKeys()) {
        if (std::find(left_out.begin(), left_out.end(), key) != left_out.end())
            continue;
        entries.push_back(QPDFObjectHandle::newName(key).unparse() + " " +
                          dictionary.getKey(key).unparse());
    }
    return entries;
}

std::vector<std::string> ItemsOf(QPDFObjectHandle array) {
    std::vector<std::string> items;
    if (!array.isArray())
        return items;
    for (QPDFObjectHandle item : array.getArrayAsVector())
        items.push_back(item.unparse());
    return items;
}

// Raises `highest` to the highest object number that the entries or items of `container` refer
// to, looking inside their direct arrays and dictionaries but not through the references. The
// update copies these entries, so its new objects must not take a number that one of them names
// without the object existing: that reference would then point at the new object.
void NoteReferencesIn(QPDFObjectHandle container, long long& highest) {
    std::vector<QPDFObjectHandle> children;
    if (container.isArray()) {
        children = container.getArrayAsVector();
    } else if (container.isDictionary()) {
        for (const std::string& key : container.getKeys())
            children.push_back(container.getKey(key));
    }
    for (QPDFObjectHandle& child : children) {
        if (child.isIndirect())
            highest = std::max(highest, static_cast<long long>(child.getObjectID()));
        else
            NoteReferencesIn(child, highest);
    }
}

// The last leaf of the page tree, the page a signature field goes on.
std::optional<QPDFObjectHandle> LastPage(QPDFObjectHandle pages) {
    for (int depth = 0; depth < kMaxPageTreeDepth; ++depth) {
        if (!pages.isDictionary())
            return std::nullopt;
        QPDFObjectHandle kids = pages.getKey("/Kids");
        if (!kids.isArray())
            return pages.isIndirect() ? std::optional(pages) : std::nullopt;
        const int count = kids.getArrayNItems();
        if (count == 0)
            return std::nullopt;
        pages = kids.getArrayItem(count - 1);
    }
    return std::nullopt;
}

std::optional<std::array<double, 4>> BoxOf(QPDFObjectHandle page) {
    for (const char* key : {"/CropBox", "/MediaBox"}) {
        QPDFObjectHandle node = page;
        for (int depth = 0; depth < kMaxPageTreeDepth && node.isDictionary(); ++depth) {
            QPDFObjectHandle box = node.getKey(key);
            if (box.isArray() && box.getArrayNItems() == 4) {
                std::array<double, 4> values{};
                for (int i = 0; i < 4; ++i) {
                    QPDFObjectHandle number = box.getArrayItem(i);
                    if (!number.isNumber())
                        return std::nullopt;
                    values[static_cast<std::size_t>(i)] = number.getNumericValue();
                }
                return std::array{std::min(values[0], values[2]), std::min(values[1], values[3]),
                                  std::max(values[0], values[2]), std::max(values[1], values[3])};
            }
            node = node.getKey("/Parent");
        }
    }
    return std::nullopt;
}

// A certification signature whose permissions (/P 1) allow no change at all.
bool ForbidsChanges(QPDFObjectHandle catalog) {
    QPDFObjectHandle certification = catalog.getKey("/Perms").getKeyIfDict("/DocMDP");
    QPDFObjectHandle references = certification.getKeyIfDict("/Reference");
    if (!references.isArray())
        return false;
    for (QPDFObjectHandle reference : references.getArrayAsVector()) {
        QPDFObjectHandle method = reference.getKeyIfDict("/TransformMethod");
        QPDFObjectHandle permissions =
            reference.getKeyIfDict("/TransformParams").getKeyIfDict("/P");
        if (method.isName() && method.getName() == "/DocMDP" && permissions.isInteger() &&
            permissions.getIntValue() == 1) {
            return true;
        }
    }
    return false;
}

// The blobs of a store's array: its items as text, and the data of each stream compared as
// written, unfiltered or in hexadecimal as MakeDssUpdate writes some. Each stream is read once
// however often it is listed, so what is read stays within the file's own size.
void ReadDssArray(QPDFObjectHandle array, std::vector<std::string>& items,
                  std::set<QPDFObjGen>& read, DssFacts& dss) {
    items = ItemsOf(array);
    if (!array.isArray())
        return;
    for (QPDFObjectHandle item : array.getArrayAsVector()) {
        if (!item.isStream() || !read.insert(item.getObjGen()).second)
            continue;
        QPDFObjectHandle filter = item.getDict().getKey("/Filter");
        if (!filter.isNull() && !(filter.isName() && filter.getName() == "/ASCIIHexDecode"))
            continue;
        const std::shared_ptr<Buffer> data = item.getRawStreamData();
        dss.blobs.emplace(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
}

DssFacts ReadDss(QPDFObjectHandle dss) {
    DssFacts facts;
    if (!dss.isDictionary())
        return facts;
    std::set<QPDFObjGen> read;
    facts.others = EntriesOf(dss, {"/Certs", "/OCSPs", "/CRLs"});
    ReadDssArray(dss.getKey("/Certs"), facts.certificates, read, facts);
    ReadDssArray(dss.getKey("/OCSPs"), facts.ocsp_responses, read, facts);
    ReadDssArray(dss.getKey("/CRLs"), facts.crls, read, facts);
    return facts;
}

Result<PdfDocumentFacts> Read(QPDF& qpdf, std::string_view pdf) {
    // qpdf takes a header further in as the start of the file and every offset as counted from
    // there, which is not the document the chain below and other readers see.
    if (pdf.substr(0, kHeader.size()) != kHeader)
        return Refusal(kDamaged);
    const auto chain = FollowXrefChain(pdf);
    if (!chain)
        return Refusal(kDamaged);
    qpdf.processMemoryFile("document", pdf.data(), pdf.size());
    if (qpdf.isEncrypted())
        return Refusal(kEncrypted);

    PdfDocumentFacts facts;
    facts.last_xref_offset = chain->sections.front().offset;
    facts.xref_stream = chain->sections.front().stream;
    QPDFObjectHandle trailer = qpdf.getTrailer();
    QPDFObjectHandle size = trailer.getKey("/Size");
    if (!size.isInteger())
        return Refusal(kDamaged);
    // Counted wide, so that a number near the top cannot wrap into negative ones.
    long long next_free = size.getIntValue();
    for (const auto& [object, entry] : qpdf.getXRefTable())
        next_free = std::max(next_free, static_cast<long long>(object.getObj()) + 1);
    if (trailer.hasKey("/Info"))
        facts.info = trailer.getKey("/Info").unparse();
    if (trailer.hasKey("/ID"))
        facts.id = trailer.getKey("/ID").unparse();

    QPDFObjectHandle catalog = trailer.getKey("/Root");
    if (!catalog.isIndirect() || !catalog.isDictionary())
        return Refusal(kDamaged);
    if (ForbidsChanges(catalog))
        return Refusal(kCertified);
    facts.root = RefOf(catalog);
    facts.catalog = EntriesOf(catalog, {"/AcroForm"});
    facts.catalog_but_dss = EntriesOf(catalog, {"/DSS"});
    facts.dss = ReadDss(catalog.getKey("/DSS"));

    QPDFObjectHandle form = catalog.getKey("/AcroForm");
    if (form.isDictionary()) {
        if (form.isIndirect())
            facts.form_object = RefOf(form);
        facts.form = EntriesOf(form, {"/Fields", "/SigFlags"});
        QPDFObjectHandle fields = form.getKey("/Fields");
        facts.fields = ItemsOf(fields);
        if (fields.isArray()) {
            for (QPDFObjectHandle field : fields.getArrayAsVector()) {
                QPDFObjectHandle name = field.getKeyIfDict("/T");
                if (name.isString())
                    facts.field_names.insert(name.getUTF8Value());
            }
        }
    }

    auto page = LastPage(catalog.getKey("/Pages"));
    const auto box = page ? BoxOf(*page) : std::nullopt;
    if (!page || !box)
        return Refusal(kDamaged);
    facts.last_page = RefOf(*page);
    facts.last_page_entries = EntriesOf(*page, {"/Annots"});
    facts.last_annots = ItemsOf(page->getKey("/Annots"));
    facts.last_page_box = *box;

    // Everything the update copies: the trailer's entries, the catalog (with a direct form and
    // store), the form, its fields, the store, the last page and its annotations.
    long long referenced = 0;
    QPDFObjectHandle dss = catalog.getKey("/DSS");
    for (QPDFObjectHandle copied :
         {trailer, catalog, form, form.getKeyIfDict("/Fields"), dss, dss.getKeyIfDict("/Certs"),
          dss.getKeyIfDict("/OCSPs"), dss.getKeyIfDict("/CRLs"), *page, page->getKey("/Annots")})
        NoteReferencesIn(copied, referenced);
    next_free = std::max(next_free, referenced + 1);
    if (next_free < 1 || next_free > std::numeric_limits<int>::max() - kMaxNewObjects)
        return Refusal(kDamaged);
    facts.size = static_cast<int>(next_free);

    // qpdf reads on demand and reports what it had to repair as warnings.
    if (qpdf.anyWarnings())
        return Refusal(kDamaged);
    return facts;
}

}  // namespace

std::string PdfRef::Text() const {
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

Result<PdfDocumentFacts> ReadPdfDocument(std::string_view pdf) {
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.setAttemptRecovery(false);
    try {
        return Read(qpdf, pdf);
    } catch (const std::exception&) {
        return Refusal(kDamaged);
    }
}

}  // namespace torvel::pdf
