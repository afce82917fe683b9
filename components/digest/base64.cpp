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

// A character's table index, or 0xFF (never in the alphabet) for one outside 8 bits.
template <class Char>
inline unsigned Index(Char c) {
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u < 256 ? u : 0xFF;
}

template <class Char>
std::optional<std::vector<std::uint8_t>> Decode(std::basic_string_view<Char> text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (text.empty())
        return std::vector<std::uint8_t>{};
    std::size_t padding = 0;
    if (text.back() == Char('='))
        padding = text[text.size() - 2] == Char('=') ? 2 : 1;

    std::vector<std::uint8_t> out(text.size() / 4 * 3 - padding);
    std::uint8_t* o = out.data();
    const Char* in = text.data();
    const std::size_t full = text.size() / 4 - 1;  // the last group is handled below
    for (std::size_t g = 0; g < full; ++g, in += 4, o += 3) {
        const std::uint32_t group =
            kDecode.shifted[0][Index(in[0])] | kDecode.shifted[1][Index(in[1])] |
            kDecode.shifted[2][Index(in[2])] | kDecode.shifted[3][Index(in[3])];
        if (group & kBad)
            return std::nullopt;
        o[0] = static_cast<std::uint8_t>(group >> 16);
        o[1] = static_cast<std::uint8_t>(group >> 8);
        o[2] = static_cast<std::uint8_t>(group);
    }
    const Char last[4] = {in[0], in[1], padding == 2 ? Char('A') : in[2],
                          padding >= 1 ? Char('A') : in[3]};
    const std::uint32_t group =
        kDecode.shifted[0][Index(last[0])] | kDecode.shifted[1][Index(last[1])] |
        kDecode.shifted[2][Index(last[2])] | kDecode.shifted[3][Index(last[3])];
    if (group & kBad)
        return std::nullopt;
    // The bits that padding drops must be zero, so every byte string has one text.
    if (padding == 2 && (group & 0xFFFF) != 0)
        return std::nullopt;
    if (padding == 1 && (group & 0xFF) != 0)
        return std::nullopt;
    o[0] = static_cast<std::uint8_t>(group >> 16);
    if (padding < 2)
        o[1] = static_cast<std::uint8_t>(group >> 8);
    if (padding < 1)
        o[2] = static_cast<std::uint8_t>(group);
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

}  // namespace torvel::digest
