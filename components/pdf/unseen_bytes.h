// The bytes of a PDF that no reader shows, counted from the document's structure as readers
// find it (the cross-reference chain from the final startxref) rather than from its text
// markers: what an appended "%%EOF" or "startxref" claims does not hide a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace torvel::pdf {

struct UnseenBytes {
    // The chain from the final startxref can be followed; a reader that cannot would rebuild the
    // document from whatever objects it finds, and nothing below is counted.
    bool followed = false;
    // The last revision the chain visits ends in "%%EOF".
    bool end_marker = false;
    // After the last revision the chain visits, beyond the line ends after its %%EOF.
    std::size_t after_end = 0;
    // The file's last startxref lies among those bytes: it points back to an earlier revision,
    // so the revisions after that one are not read.
    bool points_back = false;
    // Between revisions the chain visits, in stretches that hold no object or cross-reference of
    // the chain (blanks at their edges aside).
    std::size_t between_revisions = 0;
    // Inside revisions the chain visits, in stretches that no object the chain lists, no
    // cross-reference section and no trailer covers (blanks at their edges aside, and the
    // header line with the binary comment line after it): an object no section lists stays
    // out of view until an update lists it.
    std::size_t inside_revisions = 0;
};

// Never throws: a document whose chain would take more memory than there is counts as one whose
// chain cannot be followed.
UnseenBytes CountUnseenBytes(std::span<const std::uint8_t> pdf);

}  // namespace torvel::pdf
