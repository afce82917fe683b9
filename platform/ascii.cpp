#include "platform/ascii.h"

namespace torvel {
namespace {

// Each loop works on blocks of a fixed size, which the compiler turns into vector code, and
// finishes the rest one element at a time.
constexpr std::size_t kBlock = 32;

}  // namespace

std::size_t WidenAsciiPrefix(std::string_view text, char16_t* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        unsigned char seen = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            seen |= in[i + k];
        if (seen >= 0x80)
            break;
        for (std::size_t k = 0; k < kBlock; ++k)
            out[i + k] = in[i + k];
    }
    for (; i < text.size() && in[i] < 0x80; ++i)
        out[i] = in[i];
    return i;
}

std::size_t NarrowAsciiPrefix(std::u16string_view text, char* out) {
    const char16_t* in = text.data();
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        char16_t seen = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            seen |= in[i + k];
        if (seen >= 0x80)
            break;
        for (std::size_t k = 0; k < kBlock; ++k)
            out[i + k] = static_cast<char>(in[i + k]);
    }
    for (; i < text.size() && in[i] < 0x80; ++i)
        out[i] = static_cast<char>(in[i]);
    return i;
}

std::size_t LengthToFirstZero(std::u16string_view text) {
    const char16_t* in = text.data();
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        char16_t least = 0xFFFF;
        for (std::size_t k = 0; k < kBlock; ++k)
            least = in[i + k] < least ? in[i + k] : least;
        if (least == 0)
            break;
    }
    while (i < text.size() && in[i] != 0)
        ++i;
    return i;
}

}  // namespace torvel
