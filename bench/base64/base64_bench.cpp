// Encode and decode speed of one document piece (1 MiB, the size a client sends per request),
// in bytes of binary data per second.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>
#include <vector>

#include "components/digest/base64.h"

namespace {

constexpr std::size_t kPiece = 1 << 20;

// The random bytes are made once, on the first call, and every benchmark here works on the same
// 1048576 of them.
const std::vector<std::uint8_t>& Piece() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kPiece);
        RAND_bytes(b.data(), static_cast<int>(b.size()));
        return b;
    }();
    return bytes;
}

const std::string& PieceText() {
    static const std::string text = torvel::digest::Base64Encode(Piece());
    return text;
}

void OpenSslEncode(benchmark::State& state) {
    // Padded base64 of 1048576 bytes is 4 * 349526 = 1398104 characters; the extra one takes the
    // NUL that EVP_EncodeBlock writes after them. Asking for the size here also builds both shared
    // inputs before the timed loop.
    std::string out(PieceText().size() + 1, '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                 Piece().data(), static_cast<int>(kPiece)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void OpenSslDecode(benchmark::State& state) {
    // EVP_DecodeBlock writes three bytes for each four characters and counts padding as zero
    // bytes, so it fills 349526 * 3 = 1048578 bytes, two more than the piece holds.
    std::vector<std::uint8_t> out(kPiece + 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(PieceText().data()),
                            static_cast<int>(PieceText().size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void OursEncode(benchmark::State& state) {
    std::string out(PieceText().size(), '\0');
    for (auto _ : state) {
        torvel::digest::Base64Encode(Piece(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

// Base64Decode is given no output buffer, so the time includes providing its result, while
// OpenSslDecode refills one buffer.
void OursDecode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(torvel::digest::Base64Decode(PieceText()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

// The component's own path: wide text, as BSTRs carry it.
void OursEncodeWide(benchmark::State& state) {
    // One char16_t per character makes this 2796208 bytes against 1398104 in OursEncode; the
    // pointer type picks the overload.
    std::u16string out(PieceText().size(), u'\0');
    for (auto _ : state) {
        torvel::digest::Base64Encode(Piece(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

void OursDecodeWide(benchmark::State& state) {
    // Base64 text is ASCII, so copying each char into one char16_t keeps its value; done before
    // the loop, it is not timed.
    const std::u16string text(PieceText().begin(), PieceText().end());
    for (auto _ : state)
        benchmark::DoNotOptimize(torvel::digest::Base64Decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPiece));
}

BENCHMARK(OpenSslEncode);
BENCHMARK(OpenSslDecode);
BENCHMARK(OursEncode);
BENCHMARK(OursDecode);
BENCHMARK(OursEncodeWide);
BENCHMARK(OursDecodeWide);

}  // namespace

BENCHMARK_MAIN();
