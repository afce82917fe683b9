#include "components/pdf/xref_chain.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "components/pdf/budget.h"

namespace torvel::pdf {
namespace {

constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEndMarker = "%%EOF";
// Bounds against hostile files beyond the budget: sections followed, the digits of one number
// and the bytes of one field of a cross-reference stream row.
constexpr std::size_t kMaxSections = 4096;
constexpr std::size_t kMaxDigits = 18;
constexpr int kMaxFieldWidth = 8;

bool IsWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A position in the file's text, read forwards.
class Cursor {
  public:
    Cursor(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    std::size_t at() const { return at_; }
    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipWhite() {
        while (at_ < text_.size() && IsWhite(text_[at_]))
            ++at_;
    }
    bool Take(std::string_view word) {
        if (at_ > text_.size() || text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    bool Take(char c) {
        if (AtEnd() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    std::optional<std::size_t> Number() {
        std::size_t value = 0;
        const std::size_t first = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' &&
               at_ - first < kMaxDigits) {
            value = value * 10 + static_cast<std::size_t>(text_[at_] - '0');
            ++at_;
        }
        if (at_ == first)
            return std::nullopt;
        return value;
    }

  private:
    std::string_view text_;
    std::size_t at_;
};

void SkipLineEnds(Cursor& cursor) {
    while (cursor.Take('\r') || cursor.Take('\n')) {
    }
}

// Collects decoded stream data, refusing more than is left of the budget.
class BoundedSink : public Pipeline {
  public:
    explicit BoundedSink(std::size_t limit)
        : Pipeline("cross-reference stream", nullptr), limit_(limit) {}
    void write(unsigned char const* data, size_t length) override {
        if (length > limit_ - bytes.size())
            throw std::length_error("cross-reference streams beyond the budget");
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;

  private:
    std::size_t limit_;
};

std::optional<std::size_t> DirectCount(QPDFObjectHandle object) {
    if (!object.isInteger() || object.getIntValue() < 0)
        return std::nullopt;
    return static_cast<std::size_t>(object.getIntValue());
}

// An in-use entry: the object a section lists and where it says the object starts.
struct Entry {
    std::size_t number = 0;
    std::size_t generation = 0;
    std::size_t offset = 0;
};

class ChainReader {
  public:
    // qpdf reads the document in place: the buffer borrows its bytes and only reads them.
    explicit ChainReader(std::string_view pdf)
        : text_(pdf),
          borrowed_(reinterpret_cast<unsigned char*>(const_cast<char*>(pdf.data())), pdf.size()),
          input_(std::make_shared<BufferInputSource>("document", &borrowed_, false)),
          budget_(BudgetFor(pdf.size())) {
        context_.setSuppressWarnings(true);
        context_.emptyPDF();
    }

    std::optional<XrefChain> Follow() {
        const std::size_t keyword = text_.rfind(kStartXref);
        if (keyword == std::string_view::npos)
            return std::nullopt;
        Cursor cursor(text_, keyword + kStartXref.size());
        cursor.SkipWhite();
        auto next = cursor.Number();
        // qpdf reads "123=" as 123, where another reader may see no number at all.
        if (!cursor.AtEnd() && !IsWhite(text_[cursor.at()]) && text_[cursor.at()] != '%')
            return std::nullopt;
        XrefChain chain;
        chain.final_startxref = keyword;
        std::set<std::size_t> visited;
        while (next && visited.size() < kMaxSections && visited.insert(*next).second) {
            XrefSection section;
            auto prev = ReadSection(*next, section);
            if (!prev)
                return std::nullopt;
            chain.sections.push_back(section);
            next = *prev;
        }
        if (chain.sections.empty() || !PlaceObjects(chain))
            return std::nullopt;
        return chain;
    }

  private:
    // Reads the section at `offset`; gives its /Prev (no value inside when it has none), or no
    // value at all when no section can be read there.
    std::optional<std::optional<std::size_t>> ReadSection(std::size_t offset,
                                                          XrefSection& section) {
        if (offset >= text_.size())
            return std::nullopt;
        section.offset = offset;
        std::optional<QPDFObjectHandle> trailer;
        std::size_t end = 0;
        if (text_.substr(offset, 4) == "xref") {
            trailer = ReadTable(offset, end);
            if (trailer) {
                if (auto hybrid = DirectCount(trailer->getKey("/XRefStm"))) {
                    std::size_t hybrid_end = 0;
                    if (!ReadStream(*hybrid, hybrid_end))
                        return std::nullopt;
                    unlisted_.push_back({*hybrid, hybrid_end});
                }
            }
        } else {
            section.stream = true;
            trailer = ReadStream(offset, end);
        }
        if (!trailer)
            return std::nullopt;
        EndOfRevision(end, section);
        return std::optional(DirectCount(trailer->getKey("/Prev")));
    }

    // The startxref, the %%EOF and the line ends that follow a section, when they do.
    void EndOfRevision(std::size_t section_end, XrefSection& section) const {
        section.revision_end = section_end;
        Cursor cursor(text_, section_end);
        cursor.SkipWhite();
        if (!cursor.Take(kStartXref))
            return;
        cursor.SkipWhite();
        if (!cursor.Number())
            return;
        SkipLineEnds(cursor);
        section.revision_end = cursor.at();
        cursor.SkipWhite();
        if (!cursor.Take(kEndMarker))
            return;
        SkipLineEnds(cursor);
        section.revision_end = cursor.at();
        section.end_marker = true;
    }

    std::optional<QPDFObjectHandle> ParseAt(std::size_t at, std::size_t& end) {
        try {
            const std::optional<std::size_t> dictionary_end = DictionaryEnd(at);
            if (!dictionary_end)
                return std::nullopt;
            QPDFObjectHandle object = QPDFObjectHandle::parse(
                &context_, std::string(text_.substr(at, *dictionary_end - at)), "cross-reference");
            // qpdf warns of what it had to guess (a broken string, a stray token); a reader
            // may guess otherwise, so such a dictionary is not taken as read.
            if (!object.isDictionary() || context_.anyWarnings())
                return std::nullopt;
            end = *dictionary_end;
            return object;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Where the dictionary that opens at `at` closes, found with qpdf's own tokens so that a
    // ">>" inside a string or a comment does not end it.
    std::optional<std::size_t> DictionaryEnd(std::size_t at) {
        input_->seek(static_cast<qpdf_offset_t>(at), SEEK_SET);
        QPDFTokenizer tokenizer;
        int depth = 0;
        do {
            switch (tokenizer.readToken(input_, "cross-reference").getType()) {
                case QPDFTokenizer::tt_dict_open:
                case QPDFTokenizer::tt_array_open:
                    ++depth;
                    break;
                case QPDFTokenizer::tt_dict_close:
                case QPDFTokenizer::tt_array_close:
                    --depth;
                    break;
                case QPDFTokenizer::tt_bad:
                case QPDFTokenizer::tt_eof:
                    return std::nullopt;
                default:
                    break;
            }
        } while (depth > 0);
        if (depth < 0)
            return std::nullopt;
        return static_cast<std::size_t>(input_->tell());
    }

    // Takes `count` more entries out of the budget.
    bool Spend(std::size_t count) {
        if (count > budget_.entries)
            return false;
        budget_.entries -= count;
        return true;
    }

    // A table: "xref", subsections of "first count" and their entries, "trailer" and a dictionary.
    std::optional<QPDFObjectHandle> ReadTable(std::size_t offset, std::size_t& end) {
        Cursor cursor(text_, offset + 4);
        for (;;) {
            cursor.SkipWhite();
            if (cursor.Take("trailer"))
                return ParseAt(cursor.at(), end);
            const auto first = cursor.Number();
            cursor.SkipWhite();
            const auto count = cursor.Number();
            // Each entry takes at least "0 0 n".
            if (!first || !count || *count > (text_.size() - cursor.at()) / 5 || !Spend(*count))
                return std::nullopt;
            for (std::size_t i = 0; i < *count; ++i) {
                cursor.SkipWhite();
                const auto object_offset = cursor.Number();
                cursor.SkipWhite();
                const auto generation = cursor.Number();
                cursor.SkipWhite();
                if (!object_offset || !generation)
                    return std::nullopt;
                if (cursor.Take('n'))
                    entries_.push_back({*first + i, *generation, *object_offset});
                else if (!cursor.Take('f'))
                    return std::nullopt;
            }
        }
    }

    // A stream: "N G obj", its dictionary with /W (and /Index), the rows, "endstream", "endobj".
    std::optional<QPDFObjectHandle> ReadStream(std::size_t offset, std::size_t& end) {
        if (offset >= text_.size())
            return std::nullopt;
        Cursor cursor(text_, offset);
        if (!cursor.Number())
            return std::nullopt;
        cursor.SkipWhite();
        if (!cursor.Number())
            return std::nullopt;
        cursor.SkipWhite();
        if (!cursor.Take("obj"))
            return std::nullopt;
        std::size_t after = 0;
        auto dictionary = ParseAt(cursor.at(), after);
        // qpdf reads a stream without /Type /XRef as the newest section but refuses it when a
        // /Prev leads there.
        if (!dictionary || !dictionary->getKey("/Type").isNameAndEquals("/XRef"))
            return std::nullopt;
        cursor = Cursor(text_, after);
        cursor.SkipWhite();
        if (!cursor.Take("stream"))
            return std::nullopt;
        cursor.Take('\r');
        if (!cursor.Take('\n'))
            return std::nullopt;
        const auto length = DirectCount(dictionary->getKey("/Length"));
        if (!length || *length > text_.size() - cursor.at())
            return std::nullopt;
        // qpdf decodes only stream data it holds: this copies the cross-reference stream alone.
        const std::string raw(text_.substr(cursor.at(), *length));
        cursor = Cursor(text_, cursor.at() + *length);
        cursor.SkipWhite();
        if (!cursor.Take("endstream"))
            return std::nullopt;
        end = cursor.at();
        cursor.SkipWhite();
        if (cursor.Take("endobj"))
            end = cursor.at();
        if (!ReadRows(*dictionary, raw))
            return std::nullopt;
        return dictionary;
    }

    // The object numbers the rows stand for: /Index's pairs of first number and count, or
    // every number below /Size.
    static std::optional<std::vector<std::pair<std::size_t, std::size_t>>> Subsections(
        QPDFObjectHandle dictionary) {
        QPDFObjectHandle index = dictionary.getKey("/Index");
        if (index.isNull()) {
            const auto size = DirectCount(dictionary.getKey("/Size"));
            if (!size)
                return std::nullopt;
            return std::vector<std::pair<std::size_t, std::size_t>>{{0, *size}};
        }
        if (!index.isArray() || index.getArrayNItems() % 2 != 0)
            return std::nullopt;
        std::vector<std::pair<std::size_t, std::size_t>> subsections;
        for (int i = 0; i < index.getArrayNItems(); i += 2) {
            const auto first = DirectCount(index.getArrayItem(i));
            const auto count = DirectCount(index.getArrayItem(i + 1));
            if (!first || !count)
                return std::nullopt;
            subsections.emplace_back(*first, *count);
        }
        return subsections;
    }

    // A predictor's row is the stream's row: qpdf allocates and clears a buffer of /Columns
    // times /Colors times the bits per component before it decodes a byte.
    static bool SmallPredictor(QPDFObjectHandle parameters, int row) {
        if (parameters.isArray()) {
            for (QPDFObjectHandle each : parameters.getArrayAsVector()) {
                if (!SmallPredictor(each, row))
                    return false;
            }
            return true;
        }
        if (!parameters.isDictionary())
            return true;
        for (const auto& [key, most] : {std::pair{"/Columns", row}, std::pair{"/Colors", 1},
                                        std::pair{"/BitsPerComponent", 8}}) {
            if (!parameters.hasKey(key))
                continue;
            const auto value = DirectCount(parameters.getKey(key));
            if (!value || *value > static_cast<std::size_t>(most))
                return false;
        }
        return true;
    }

    bool ReadRows(QPDFObjectHandle dictionary, const std::string& raw) {
        QPDFObjectHandle widths = dictionary.getKey("/W");
        if (!widths.isArray() || widths.getArrayNItems() != 3)
            return false;
        int width[3];
        int row = 0;
        for (int i = 0; i < 3; ++i) {
            const auto value = DirectCount(widths.getArrayItem(i));
            if (!value || *value > kMaxFieldWidth)
                return false;
            width[i] = static_cast<int>(*value);
            row += width[i];
        }
        const auto subsections = Subsections(dictionary);
        if (row == 0 || !subsections || !SmallPredictor(dictionary.getKey("/DecodeParms"), row))
            return false;
        BoundedSink rows(budget_.decoded_bytes);
        try {
            QPDFObjectHandle stream = context_.newStream();
            stream.replaceStreamData(raw, dictionary.getKey("/Filter"),
                                     dictionary.getKey("/DecodeParms"));
            if (!stream.pipeStreamData(&rows, 0, qpdf_dl_generalized, true))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        budget_.decoded_bytes -= rows.bytes.size();
        const std::size_t count = rows.bytes.size() / static_cast<std::size_t>(row);
        if (!Spend(count))
            return false;
        const auto* data = reinterpret_cast<const std::uint8_t*>(rows.bytes.data());
        std::size_t at = 0;
        std::size_t left = count;
        for (const auto& [first, listed] : *subsections) {
            for (std::size_t i = 0; i < listed && left > 0; ++i, --left) {
                std::size_t field[3] = {1, 0, 0};
                for (int f = 0; f < 3; ++f) {
                    if (width[f] == 0)
                        continue;
                    field[f] = 0;
                    for (int b = 0; b < width[f]; ++b)
                        field[f] = (field[f] << 8) | data[at++];
                }
                if (field[0] == 1)
                    entries_.push_back({first + i, field[2], field[1]});
            }
        }
        return true;
    }

    // Checks that each entry's offset holds the object it lists, as a reader that reads it
    // there would, and finds where each object ends. An object ends at the latest where the
    // next thing the chain places begins, so the work is one pass over the file.
    bool PlaceObjects(XrefChain& chain) {
        std::vector<std::size_t> starts;
        starts.reserve(entries_.size() + chain.sections.size() + unlisted_.size());
        for (const Entry& entry : entries_)
            starts.push_back(entry.offset);
        for (const XrefSection& section : chain.sections)
            starts.push_back(section.offset);
        for (const ObjectSpan& span : unlisted_)
            starts.push_back(span.begin);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.number < b.number;
        });
        chain.objects = std::move(unlisted_);
        const Entry* placed = nullptr;
        for (const Entry& entry : entries_) {
            if (placed && placed->offset == entry.offset) {
                if (placed->number != entry.number || placed->generation != entry.generation)
                    return false;
                continue;
            }
            placed = &entry;
            Cursor cursor(text_, entry.offset);
            cursor.SkipWhite();
            if (cursor.Number() != entry.number)
                return false;
            cursor.SkipWhite();
            if (cursor.Number() != entry.generation)
                return false;
            cursor.SkipWhite();
            if (!cursor.Take("obj"))
                return false;
            const auto next = std::upper_bound(starts.begin(), starts.end(), entry.offset);
            const std::size_t limit = next == starts.end() ? text_.size() : *next;
            chain.objects.push_back({entry.offset, ObjectEnd(cursor.at(), limit)});
        }
        std::sort(chain.objects.begin(), chain.objects.end(),
                  [](const ObjectSpan& a, const ObjectSpan& b) { return a.begin < b.begin; });
        return true;
    }

    // Past the "endobj" of an object whose value starts at `at`, read token by token (strings
    // and comments may hold any keyword), a stream's data skipped to its "endstream".
    std::size_t ObjectEnd(std::size_t at, std::size_t limit) {
        std::size_t end = at;
        try {
            input_->seek(static_cast<qpdf_offset_t>(at), SEEK_SET);
            QPDFTokenizer tokenizer;
            for (;;) {
                const QPDFTokenizer::Token token = tokenizer.readToken(input_, "object", true);
                const auto after = static_cast<std::size_t>(input_->tell());
                const auto type = token.getType();
                if (after > limit || type == QPDFTokenizer::tt_bad ||
                    type == QPDFTokenizer::tt_eof) {
                    return end;
                }
                end = after;
                if (token.isWord("endobj"))
                    return end;
                if (token.isWord("stream"))
                    break;
            }
        } catch (const std::exception&) {
            return end;
        }
        const std::size_t data_end = text_.substr(0, limit).find("endstream", end);
        if (data_end == std::string_view::npos)
            return end;
        Cursor cursor(text_.substr(0, limit), data_end + 9);
        end = cursor.at();
        cursor.SkipWhite();
        return cursor.Take("endobj") ? cursor.at() : end;
    }

    std::string_view text_;
    Buffer borrowed_;
    std::shared_ptr<InputSource> input_;
    QPDF context_;
    Budget budget_;
    std::vector<Entry> entries_;
    std::vector<ObjectSpan> unlisted_;  // objects the chain reads without an entry for them
};

}  // namespace

std::optional<XrefChain> FollowXrefChain(std::string_view pdf) {
    try {
        return ChainReader(pdf).Follow();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace torvel::pdf
