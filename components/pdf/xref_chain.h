// The cross-reference sections a PDF reader follows: from the offset the final startxref gives,
// along each section's /Prev, with where each section ends, what follows it (its startxref and
// %%EOF) and where the objects it lists lie in the file.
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
};

// Where an object lies: from its "N G obj" to just past its "endobj". When the object's end
// cannot be told (no "endobj" before the next thing the chain places), it ends after the last
// token read, so that what follows it is never taken as part of it.
struct ObjectSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct XrefChain {
    std::size_t final_startxref = 0;    // where the file's last "startxref" keyword starts
    std::vector<XrefSection> sections;  // as followed: the newest first
    // The in-use objects the sections list (a hybrid file's /XRefStm stream included), in file
    // order, one span per offset.
    std::vector<ObjectSpan> objects;
};

// No value when the file has no startxref, the chain leads to an offset where no
// cross-reference section can be read, an entry's offset does not hold the object it lists
// ("N G obj" with its number and generation), or following the chain would take more work than
// the document's budget allows (budget.h): a reader would then rebuild the document from the
// objects it finds. A /Prev that leads back to a section already visited ends the chain.
std::optional<XrefChain> FollowXrefChain(std::string_view pdf);

}  // namespace torvel::pdf
