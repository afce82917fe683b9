#include "platform/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvel {
namespace {

// Each loop works on blocks of a fixed size, which the compiler turns into vector code, and
// finishes the rest one element at a time.
constexpr std::size_t kBlock = 32;

bool IsPlain(char16_t c) {
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

#if defined(__SSE2__)
// All ones in each lane whose character is plain. The comparisons are signed, so characters
// from U+8000 up, negative here, fail the first.
__m128i PlainLanes(__m128i chars) {
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(chars, _mm_set1_epi16(0x1F)),
                                            _mm_cmplt_epi16(chars, _mm_set1_epi16(0x80)));
    const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi16(chars, _mm_set1_epi16(u'"')),
                                         _mm_cmpeq_epi16(chars, _mm_set1_epi16(u'\\')));
    return _mm_andnot_si128(escaped, printable);
}
#endif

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

std::size_t NarrowPlainAsciiPrefix(std::u16string_view text, char* out) {
    const char16_t* in = text.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // The compiler does not turn the test of a block into vector code, so it is written out.
    constexpr std::size_t kLanes = 8;
    for (; i + 2 * kLanes <= text.size(); i += 2 * kLanes) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + kLanes));
        if (_mm_movemask_epi8(_mm_and_si128(PlainLanes(low), PlainLanes(high))) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < text.size() && IsPlain(in[i]); ++i)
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
