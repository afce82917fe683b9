#include "components/digest/base64.h"

#include <array>
#include <cstring>

namespace torvel::digest {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 bits, so each 3-byte group is two lookups.
template <class Char>
struct PairTable {
    std::array<std::array<Char, 2>, 4096> pairs{};
    constexpr PairTable() {
        for (int i = 0; i < 4096; ++i) {
            pairs[i] = {static_cast<Char>(kAlphabet[i >> 6]), static_cast<Char>(kAlphabet[i & 63])};
        }
    }
};

// Each character's six bits already shifted to its place in a 24-bit group; a character not
// in the alphabet has bit 24 set, so one test after OR-ing four of them finds any bad one.
constexpr std::uint32_t kBad = 1u << 24;
struct DecodeTables {
    std::array<std::array<std::uint32_t, 256>, 4> shifted{};
    constexpr DecodeTables() {
        for (auto& table : shifted)
            table.fill(kBad);
        for (std::uint32_t v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(kAlphabet[v]);
            shifted[0][c] = v << 18;
            shifted[1][c] = v << 12;
            shifted[2][c] = v << 6;
            shifted[3][c] = v;
        }
    }
};

constexpr PairTable<char> kPairs8;
constexpr PairTable<char16_t> kPairs16;
constexpr DecodeTables kDecode;

template <class Char>
void Encode(std::span<const std::uint8_t> bytes, Char* out, const PairTable<Char>& table) {
    const std::uint8_t* in = bytes.data();
    std::size_t n = bytes.size();
    while (n >= 3) {
        const std::uint32_t group =
            (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        std::memcpy(out, table.pairs[group >> 12].data(), 2 * sizeof(Char));
        std::memcpy(out + 2, table.pairs[group & 0xFFF].data(), 2 * sizeof(Char));
        in += 3;
        out += 4;
        n -= 3;
    }
    if (n == 0)
        return;
    const std::uint32_t group =
        (std::uint32_t{in[0]} << 16) | (n == 2 ? std::uint32_t{in[1]} << 8 : 0);
    out[0] = static_cast<Char>(kAlphabet[group >> 18]);
    out[1] = static_cast<Char>(kAlphabet[(group >> 12) & 63]);
    out[2] = n == 2 ? static_cast<Char>(kAlphabet[(group >> 6) & 63]) : Char('=');
    out[3] = Char('=');
}

// The bits a character of 8 or 16 bits sets outside its table index: any of them makes the
// character one that is not in the alphabet.
template <class Char>
inline std::uint32_t HighBits(Char c) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) >> 8;
}

template <class Char>
inline std::uint32_t Group(const Char* in) {
    return kDecode.shifted[0][static_cast<std::uint8_t>(in[0])] |
           kDecode.shifted[1][static_cast<std::uint8_t>(in[1])] |
           kDecode.shifted[2][static_cast<std::uint8_t>(in[2])] |
           kDecode.shifted[3][static_cast<std::uint8_t>(in[3])] |
           ((HighBits(in[0]) | HighBits(in[1]) | HighBits(in[2]) | HighBits(in[3])) ? kBad : 0);
}

template <class Char>
std::size_t Padding(std::basic_string_view<Char> text) {
    if (text.empty() || text.back() != Char('='))
        return 0;
    return text[text.size() - 2] == Char('=') ? 2 : 1;
}

template <class Char>
std::optional<std::size_t> DecodedLength(std::basic_string_view<Char> text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    return text.size() / 4 * 3 - Padding(text);
}

template <class Char>
bool DecodeInto(std::basic_string_view<Char> text, std::uint8_t* o) {
    if (text.size() % 4 != 0)
        return false;
    if (text.empty())
        return true;
    const std::size_t padding = Padding(text);
    const Char* in = text.data();
    const Char* const last_group = in + text.size() - 4;
    // Every group but the last is stored as four bytes, the fourth overwritten by the next
    // group: the last group writes at least one byte.
    std::uint32_t bad = 0;
    for (; in < last_group; in += 4, o += 3) {
        const std::uint32_t group = Group(in);
        bad |= group;
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(group >> 16),
                                       static_cast<std::uint8_t>(group >> 8),
                                       static_cast<std::uint8_t>(group), 0};
        std::memcpy(o, bytes, 4);
    }
    if (bad & kBad)
        return false;
    const Char last[4] = {in[0], in[1], padding == 2 ? Char('A') : in[2],
                          padding >= 1 ? Char('A') : in[3]};
    const std::uint32_t group = Group(last);
    if (group & kBad)
        return false;
    // The bits that padding drops must be zero, so every byte string has one text.
    if (padding == 2 && (group & 0xFFFF) != 0)
        return false;
    if (padding == 1 && (group & 0xFF) != 0)
        return false;
    o[0] = static_cast<std::uint8_t>(group >> 16);
    if (padding < 2)
        o[1] = static_cast<std::uint8_t>(group >> 8);
    if (padding < 1)
        o[2] = static_cast<std::uint8_t>(group);
    return true;
}

template <class Char>
std::optional<std::vector<std::uint8_t>> Decode(std::basic_string_view<Char> text) {
    const auto length = DecodedLength(text);
    if (!length)
        return std::nullopt;
    std::vector<std::uint8_t> out(*length);
    if (!DecodeInto(text, out.data()))
        return std::nullopt;
    return out;
}

}  // namespace

std::size_t Base64EncodedLength(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}

void Base64Encode(std::span<const std::uint8_t> bytes, char* out) {
    Encode(bytes, out, kPairs8);
}

void Base64Encode(std::span<const std::uint8_t> bytes, char16_t* out) {
    Encode(bytes, out, kPairs16);
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text(Base64EncodedLength(bytes.size()), '\0');
    Base64Encode(bytes, text.data());
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    return Decode(text);
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::u16string_view text) {
    return Decode(text);
}

std::optional<std::size_t> Base64DecodedLength(std::u16string_view text) {
    return DecodedLength(text);
}

bool Base64DecodeInto(std::u16string_view text, std::uint8_t* out) {
    return DecodeInto(text, out);
}

}  // namespace torvel::digest
