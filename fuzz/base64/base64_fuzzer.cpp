// The signer component's base64 decoder is strict: whatever it accepts encodes back to exactly
// the same text, in both of its text widths, and any bytes survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/digest/base64.h"

using torvel::digest::Base64Decode;
using torvel::digest::Base64Encode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto narrow = Base64Decode(text);
    const std::u16string wide(text.begin(), text.end());
    const auto widened = Base64Decode(std::u16string_view(wide));
    if (narrow.has_value() != widened.has_value())
        std::abort();
    if (narrow && (*narrow != *widened || Base64Encode(*narrow) != text))
        std::abort();

    const std::span<const std::uint8_t> bytes(data, size);
    const auto round_trip = Base64Decode(Base64Encode(bytes));
    if (!round_trip ||
        !std::equal(round_trip->begin(), round_trip->end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    return 0;
}
