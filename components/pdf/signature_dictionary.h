// The signature dictionary of a PDF signature, written with room for its byte range and its
// /Contents, and where in its text that room is: the places are known from writing it, so the
// signer's name can hold any text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvel::pdf {

// Each /ByteRange number but the first (0) is written into a field this wide, filled in once
// the offsets are known.
inline constexpr std::size_t kByteRangeDigits = 10;

struct SignatureDictionary {
    std::string text;
    std::size_t byte_range_at = 0;  // the first of the three fields, each kByteRangeDigits wide
    std::size_t contents_at = 0;    // the "<" of /Contents
    std::size_t contents_size = 0;  // "<", the hex digits, ">"
};

// /Type /Sig, /Filter /Adobe.PPKLite, /SubFilter /ETSI.CAdES.detached, /Name (the signer, UTF-8),
// /M (a PDF date), /ByteRange, and /Contents with `room` bytes of zeros in hex.
SignatureDictionary MakeSignatureDictionary(std::string_view signer, std::string_view pdf_date,
                                            std::size_t room);

// The byte range's three fields (each kByteRangeDigits wide, right-aligned, space-separated)
// for a signature whose /Contents spans [gap_begin, gap_end) of a file of `size` bytes; empty
// when a number does not fit.
std::string ByteRangeFields(std::size_t gap_begin, std::size_t gap_end, std::size_t size);

// A PDF text string: literal when the text is printable ASCII (parentheses and backslashes
// escaped), else UTF-16BE with its byte-order mark in hex; a byte that is not UTF-8 becomes
// U+FFFD.
std::string TextString(std::string_view utf8);

}  // namespace torvel::pdf
