#include "components/pdf/xref_chain.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torvel::pdf {
namespace {

constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEndMarker = "%%EOF";
// Bounds against hostile files: sections followed, decoded cross-reference stream bytes, and the
// digits of one number.
constexpr std::size_t kMaxSections = 4096;
constexpr std::size_t kMaxStreamRows = std::size_t{64} << 20;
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

// Collects decoded stream data, refusing more than a cross-reference stream can sensibly hold.
class BoundedSink : public Pipeline {
  public:
    BoundedSink() : Pipeline("cross-reference stream", nullptr) {}
    void write(unsigned char const* data, size_t length) override {
        if (length > kMaxStreamRows - bytes.size())
            throw std::length_error("cross-reference stream too large");
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;
};

std::optional<std::size_t> DirectCount(QPDFObjectHandle object) {
    if (!object.isInteger() || object.getIntValue() < 0)
        return std::nullopt;
    return static_cast<std::size_t>(object.getIntValue());
}

class ChainReader {
  public:
    explicit ChainReader(std::string_view pdf)
        : text_(pdf), input_(std::make_shared<BufferInputSource>("document", std::string(text_))) {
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
        XrefChain chain;
        chain.final_startxref = keyword;
        std::set<std::size_t> visited;
        while (next && visited.size() < kMaxSections && visited.insert(*next).second) {
            XrefSection section;
            auto prev = ReadSection(*next, section);
            if (!prev)
                return std::nullopt;
            chain.sections.push_back(std::move(section));
            next = *prev;
        }
        if (chain.sections.empty())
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
            trailer = ReadTable(offset, section.object_offsets, end);
            if (trailer) {
                if (auto hybrid = DirectCount(trailer->getKey("/XRefStm"))) {
                    std::size_t ignored = 0;
                    section.object_offsets.push_back(*hybrid);
                    if (!ReadStream(*hybrid, section.object_offsets, ignored))
                        return std::nullopt;
                }
            }
        } else {
            section.stream = true;
            trailer = ReadStream(offset, section.object_offsets, end);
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

    // A table: "xref", subsections of "first count" and their entries, "trailer" and a dictionary.
    std::optional<QPDFObjectHandle> ReadTable(std::size_t offset, std::vector<std::size_t>& objects,
                                              std::size_t& end) {
        Cursor cursor(text_, offset + 4);
        for (;;) {
            cursor.SkipWhite();
            if (cursor.Take("trailer"))
                return ParseAt(cursor.at(), end);
            if (!cursor.Number())
                return std::nullopt;
            cursor.SkipWhite();
            const auto count = cursor.Number();
            // Each entry takes at least "0 0 n".
            if (!count || *count > (text_.size() - cursor.at()) / 5)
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
                    objects.push_back(*object_offset);
                else if (!cursor.Take('f'))
                    return std::nullopt;
            }
        }
    }

    // A stream: "N G obj", its dictionary with /W (and /Index), the rows, "endstream", "endobj".
    std::optional<QPDFObjectHandle> ReadStream(std::size_t offset,
                                               std::vector<std::size_t>& objects,
                                               std::size_t& end) {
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
        if (!dictionary)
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
        const std::string raw(text_.substr(cursor.at(), *length));
        cursor = Cursor(text_, cursor.at() + *length);
        cursor.SkipWhite();
        if (!cursor.Take("endstream"))
            return std::nullopt;
        end = cursor.at();
        cursor.SkipWhite();
        if (cursor.Take("endobj"))
            end = cursor.at();
        if (!ReadRows(*dictionary, raw, objects))
            return std::nullopt;
        return dictionary;
    }

    bool ReadRows(QPDFObjectHandle dictionary, const std::string& raw,
                  std::vector<std::size_t>& objects) {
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
        if (row == 0)
            return false;
        BoundedSink rows;
        try {
            QPDFObjectHandle stream = context_.newStream();
            stream.replaceStreamData(raw, dictionary.getKey("/Filter"),
                                     dictionary.getKey("/DecodeParms"));
            if (!stream.pipeStreamData(&rows, 0, qpdf_dl_generalized, true))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(rows.bytes.data());
        for (std::size_t at = 0; at + static_cast<std::size_t>(row) <= rows.bytes.size();
             at += static_cast<std::size_t>(row)) {
            std::size_t field[3] = {1, 0, 0};
            std::size_t k = at;
            for (int i = 0; i < 3; ++i) {
                if (width[i] == 0)
                    continue;
                field[i] = 0;
                for (int b = 0; b < width[i]; ++b)
                    field[i] = (field[i] << 8) | data[k++];
            }
            if (field[0] == 1)
                objects.push_back(field[1]);
        }
        return true;
    }

    std::string_view text_;
    std::shared_ptr<InputSource> input_;
    QPDF context_;
};

}  // namespace

std::optional<XrefChain> FollowXrefChain(std::string_view pdf) {
    return ChainReader(pdf).Follow();
}

}  // namespace torvel::pdf
