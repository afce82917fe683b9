#include "components/pdf/unseen_bytes.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "components/pdf/as_text.h"
#include "components/pdf/xref_chain.h"

namespace torvel::pdf {
namespace {

constexpr std::string_view kBlanks{" \t\r\n\f\0", 6};
constexpr std::string_view kLineEnds = "\r\n";

// The bytes of [begin, end) without the blanks at either edge.
std::size_t TrimmedSize(std::string_view text, std::size_t begin, std::size_t end) {
    const std::string_view stretch = text.substr(begin, end - begin);
    const auto first = stretch.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return 0;
    return stretch.find_last_not_of(kBlanks) + 1 - first;
}

// Past the header line ("%PDF-1.7") and the comment of bytes above 127 that usually follows it
// to mark the file as binary; a comment with any other text is not part of the header.
std::size_t HeaderEnd(std::string_view text) {
    std::size_t end = std::min(text.find_first_of(kLineEnds), text.size());
    const std::size_t comment = text.find_first_not_of(kLineEnds, end);
    if (comment == std::string_view::npos || text[comment] != '%')
        return end;
    const std::size_t comment_end = std::min(text.find_first_of(kLineEnds, comment), text.size());
    for (std::size_t i = comment + 1; i < comment_end; ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x80)
            return end;
    }
    return comment_end;
}

// What a reader reads of the file, as sorted spans that do not overlap: the header, each
// section with its trailer, startxref and %%EOF, and each object the chain lists.
std::vector<ObjectSpan> Covered(std::string_view text, const XrefChain& chain) {
    std::vector<ObjectSpan> spans = chain.objects;
    spans.push_back({0, HeaderEnd(text)});
    for (const XrefSection& section : chain.sections)
        spans.push_back({section.offset, section.revision_end});
    std::sort(spans.begin(), spans.end(),
              [](const ObjectSpan& a, const ObjectSpan& b) { return a.begin < b.begin; });
    std::vector<ObjectSpan> merged;
    for (const ObjectSpan& span : spans) {
        if (!merged.empty() && span.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }
    return merged;
}

// The bytes of [begin, end) that no span covers, stretch by stretch without their edges' blanks.
std::size_t Uncovered(std::string_view text, const std::vector<ObjectSpan>& covered,
                      std::size_t begin, std::size_t end) {
    std::size_t count = 0;
    std::size_t at = begin;
    auto span = std::lower_bound(covered.begin(), covered.end(), begin,
                                 [](const ObjectSpan& s, std::size_t at) { return s.end <= at; });
    for (; span != covered.end() && span->begin < end; ++span) {
        if (span->begin > at)
            count += TrimmedSize(text, at, span->begin);
        at = std::max(at, span->end);
    }
    if (at < end)
        count += TrimmedSize(text, at, end);
    return count;
}

UnseenBytes Count(std::string_view text) {
    UnseenBytes unseen;
    auto chain = FollowXrefChain(text);
    if (!chain)
        return unseen;
    unseen.followed = true;

    // Everything the chain places in the file: its sections and its objects.
    std::vector<std::size_t> placed;
    placed.reserve(chain->sections.size() + chain->objects.size());
    for (const XrefSection& section : chain->sections)
        placed.push_back(section.offset);
    for (const ObjectSpan& object : chain->objects)
        placed.push_back(object.begin);
    std::sort(placed.begin(), placed.end());
    const std::vector<ObjectSpan> covered = Covered(text, *chain);

    // Revisions in file order; each begins at the first thing the chain places after the one
    // before it ends.
    auto& sections = chain->sections;
    std::sort(sections.begin(), sections.end(),
              [](const XrefSection& a, const XrefSection& b) { return a.offset < b.offset; });
    std::size_t end = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const XrefSection& section = sections[i];
        std::size_t begin = end;
        if (i > 0 && section.offset > end) {
            const auto first = std::lower_bound(placed.begin(), placed.end(), end);
            begin = std::min(*first, section.offset);
            unseen.between_revisions += TrimmedSize(text, end, begin);
        }
        if (section.revision_end >= end) {
            end = std::min(section.revision_end, text.size());
            unseen.end_marker = section.end_marker;
        }
        unseen.inside_revisions += Uncovered(text, covered, begin, end);
    }
    unseen.after_end = text.size() - end;
    unseen.points_back = chain->final_startxref >= end;
    return unseen;
}

}  // namespace

UnseenBytes CountUnseenBytes(std::span<const std::uint8_t> pdf) {
    try {
        return Count(AsText(pdf));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace torvel::pdf
