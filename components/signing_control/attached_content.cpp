/*
 * Rebuilds the outer layers of a CMS structure around content that it lacked. ReadElement walks
 * the detached DER from the outside in and checks that the layers close where they should;
 * AttachContent then works out the new lengths from the inside out and writes the headers from the
 * outside in. HeaderSize foretells what AppendHeader will write, so the two must agree byte for
 * byte. What need not change is copied as it stands.
 */
#include "components/signing_control/attached_content.h"

#include <cstddef>
#include <vector>

namespace torvel::signing_control {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kObjectId = 0x06;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kExplicit0 = 0xA0;
// Long-form lengths up to eight bytes.
constexpr std::size_t kMaxLengthBytes = 8;

// One DER element: its tag, where it starts, the size of its tag and length, and its content.
struct Element {
    std::uint8_t tag = 0;
    // An offset from the start of the whole buffer, not from the enclosing element.
    std::size_t at = 0;
    std::size_t header = 0;
    std::size_t length = 0;

    std::size_t ContentAt() const { return at + header; }
    // One past the last content byte, which is where a following sibling starts.
    std::size_t End() const { return at + header + length; }
};

// Reads the element at `at` if it has the expected tag and fits below `limit`. Only the header is
// decoded; the content is left to further calls, starting at ContentAt.
std::optional<Element> ReadElement(std::span<const std::uint8_t> der, std::size_t at,
                                   std::uint8_t tag, std::size_t limit) {
    if (at + 2 > limit || der[at] != tag)
        return std::nullopt;
    Element element{.tag = tag, .at = at, .header = 2};
    const std::uint8_t first = der[at + 1];
    // Below 0x80 the byte is the length itself; otherwise its low seven bits count the length
    // bytes that follow.
    if (first < 0x80) {
        element.length = first;
    } else {
        const std::size_t count = first & 0x7F;
        // A count of 0 is the indefinite form, which DER does not allow. More than eight bytes
        // would overflow the length.
        if (count == 0 || count > kMaxLengthBytes || at + 2 + count > limit)
            return std::nullopt;
        // Big-endian: 82 01 F4 gives count 2 and length 0x01F4, which is 500, with a header of 4
        // bytes.
        for (std::size_t i = 0; i < count; ++i)
            element.length = (element.length << 8) | der[at + 2 + i];
        element.header += count;
    }
    // Compared by subtraction, since adding a huge length to the offset could wrap round.
    // ContentAt cannot exceed limit here, as the checks above have shown.
    if (element.length > limit - element.ContentAt())
        return std::nullopt;
    return element;
}

// Writes the shortest length form, as DER demands: 127 becomes 7F, 128 becomes 81 80, and 500
// becomes 82 01 F4.
void AppendHeader(std::vector<std::uint8_t>& out, std::uint8_t tag, std::size_t length) {
    out.push_back(tag);
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::size_t count = 0;
    for (std::size_t rest = length; rest > 0; rest >>= 8)
        ++count;
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    for (std::size_t i = count; i > 0; --i)
        out.push_back(static_cast<std::uint8_t>((length >> ((i - 1) * 8)) & 0xFF));
}

// The tag, the length's first byte, and the bytes of a long-form length.
std::size_t HeaderSize(std::size_t length) {
    // For example 2 for a length of 127, 3 for 128 and 4 for 500.
    std::size_t size = 2;
    if (length >= 0x80) {
        for (; length > 0; length >>= 8)
            ++size;
    }
    return size;
}

// Copies the half-open range from begin up to end; the offsets must lie within der.
void AppendRange(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> der,
                 std::size_t begin, std::size_t end) {
    out.insert(out.end(), der.begin() + static_cast<std::ptrdiff_t>(begin),
               der.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

std::optional<pdf::BytePieces> AttachContent(std::span<const std::uint8_t> detached,
                                             std::span<const std::uint8_t> content) {
    // ContentInfo { contentType, [0] SignedData { version, digestAlgorithms,
    //   EncapsulatedContentInfo { eContentType }, certificates, signerInfos } }
    const std::size_t size = detached.size();
    const auto info = ReadElement(detached, 0, kSequence, size);
    // Nothing may follow the outermost element. The wrapper and the SignedData must end at the
    // same place, so size can serve as the limit for their children too.
    if (!info || info->End() != size)
        return std::nullopt;
    const auto type = ReadElement(detached, info->ContentAt(), kObjectId, size);
    const auto wrapper = type ? ReadElement(detached, type->End(), kExplicit0, size) : std::nullopt;
    if (!wrapper || wrapper->End() != size)
        return std::nullopt;
    const auto signed_data = ReadElement(detached, wrapper->ContentAt(), kSequence, size);
    if (!signed_data || signed_data->End() != size)
        return std::nullopt;
    const auto version = ReadElement(detached, signed_data->ContentAt(), kInteger, size);
    const auto algorithms =
        version ? ReadElement(detached, version->End(), kSet, size) : std::nullopt;
    const auto encapsulated =
        algorithms ? ReadElement(detached, algorithms->End(), kSequence, size) : std::nullopt;
    const auto content_type =
        encapsulated ? ReadElement(detached, encapsulated->ContentAt(), kObjectId, size)
                     : std::nullopt;
    // The content type must be all that the encapsulated part holds; anything after it would mean
    // that content is there already.
    if (!content_type || content_type->End() != encapsulated->End())
        return std::nullopt;

    // The lengths from the inside out, each grown by what the content adds.
    const std::size_t octets = HeaderSize(content.size()) + content.size();
    const std::size_t explicit_content = HeaderSize(octets) + octets;
    const std::size_t encapsulated_length = encapsulated->length + explicit_content;
    // Takes out the old encapsulated element, header included, and puts in the new one. In that
    // example 13 bytes give way to 4 + 519 = 523; counting only the 508 added bytes would miss the
    // header's growth from 2 to 4.
    const std::size_t signed_data_length = signed_data->length -
                                           (encapsulated->End() - encapsulated->at) +
                                           HeaderSize(encapsulated_length) + encapsulated_length;
    const std::size_t wrapper_length = HeaderSize(signed_data_length) + signed_data_length;
    const std::size_t info_length =
        (type->End() - type->at) + HeaderSize(wrapper_length) + wrapper_length;

    pdf::BytePieces pieces;
    std::vector<std::uint8_t>& head = pieces.head;
    // From here on the order of the calls is the order of the bytes, and each header announces a
    // length computed above.
    AppendHeader(head, kSequence, info_length);
    AppendRange(head, detached, type->at, type->End());
    AppendHeader(head, kExplicit0, wrapper_length);
    AppendHeader(head, kSequence, signed_data_length);
    // The version and the digest algorithms, unchanged.
    AppendRange(head, detached, signed_data->ContentAt(), encapsulated->at);
    AppendHeader(head, kSequence, encapsulated_length);
    AppendRange(head, detached, encapsulated->ContentAt(), encapsulated->End());
    AppendHeader(head, kExplicit0, octets);
    AppendHeader(head, kOctetString, content.size());
    // Only a view: the caller's content must outlive the pieces.
    pieces.body = content;
    // Whatever followed the encapsulated part, signer infos among it, is kept byte for byte.
    AppendRange(pieces.tail, detached, encapsulated->End(), size);
    return pieces;
}

}  // namespace torvel::signing_control
