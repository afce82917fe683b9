// The cross-reference sections a PDF reader follows: from the offset the final startxref gives,
// along each section's /Prev, with where each section ends, what follows it (its startxref and
// %%EOF) and where it places objects in the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace torvel::pdf {

struct XrefSection {
    std::size_t offset = 0;  // where "xref" or the stream's "N G obj" starts
    bool stream = false;     // a cross-reference stream rather than a table
    // Just past the section's own startxref and %%EOF and the line ends after them, or past the
    // section itself (its trailer dictionary or "endobj") when no startxref follows it.
    std::size_t revision_end = 0;
    bool end_marker = false;  // a startxref with %%EOF follows the section
    // Where the in-use objects it lists start (a hybrid file's /XRefStm stream and its
    // objects included).
    std::vector<std::size_t> object_offsets;
};

struct XrefChain {
    std::size_t final_startxref = 0;    // where the file's last "startxref" keyword starts
    std::vector<XrefSection> sections;  // as followed: the newest first
};

// No value when the file has no startxref, or the chain leads to an offset where no
// cross-reference section can be read; a reader would then rebuild the document from the objects
// it finds. A /Prev that leads back to a section already visited ends the chain.
std::optional<XrefChain> FollowXrefChain(std::string_view pdf);

}  // namespace torvel::pdf
