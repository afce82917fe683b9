#include "components/pdf/unseen_bytes.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "components/pdf/as_text.h"
#include "components/pdf/xref_chain.h"

namespace torvel::pdf {
namespace {

constexpr std::string_view kBlanks{" \t\r\n\f\0", 6};

// The bytes of [begin, end) without the blanks at either edge.
std::size_t TrimmedSize(std::string_view text, std::size_t begin, std::size_t end) {
    const std::string_view stretch = text.substr(begin, end - begin);
    const auto first = stretch.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return 0;
    return stretch.find_last_not_of(kBlanks) + 1 - first;
}

}  // namespace

UnseenBytes CountUnseenBytes(std::span<const std::uint8_t> pdf) {
    UnseenBytes unseen;
    const std::string_view text = AsText(pdf);
    auto chain = FollowXrefChain(text);
    if (!chain)
        return unseen;
    unseen.followed = true;

    // Everything the chain places in the file: its sections and their objects.
    std::vector<std::size_t> placed;
    for (const XrefSection& section : chain->sections) {
        placed.push_back(section.offset);
        placed.insert(placed.end(), section.object_offsets.begin(), section.object_offsets.end());
    }
    std::sort(placed.begin(), placed.end());

    // Revisions in file order; each begins at the first thing the chain places after the one
    // before it ends.
    auto& sections = chain->sections;
    std::sort(sections.begin(), sections.end(),
              [](const XrefSection& a, const XrefSection& b) { return a.offset < b.offset; });
    std::size_t end = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const XrefSection& section = sections[i];
        if (i > 0 && section.offset > end) {
            const auto first = std::lower_bound(placed.begin(), placed.end(), end);
            const std::size_t begin = std::min(*first, section.offset);
            unseen.between_revisions += TrimmedSize(text, end, begin);
        }
        if (section.revision_end >= end) {
            end = std::min(section.revision_end, text.size());
            unseen.end_marker = section.end_marker;
        }
    }
    unseen.after_end = text.size() - end;
    unseen.points_back = chain->final_startxref >= end;
    return unseen;
}

}  // namespace torvel::pdf
