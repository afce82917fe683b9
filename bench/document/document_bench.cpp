// A large random document through the host: uploaded in the largest pieces one request can
// carry, read back in the largest windows, compared. Prints MB/s each way and the host's peak
// memory, beside `cat` moving the same frames.
//
//   document_bench [MiB]   (64 by default; the component is found as the host finds it, so
//                           TORVELHOST_COMPONENT_PATH chooses another one)
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child.h"

namespace {

using Clock = std::chrono::steady_clock;
using torvel::bench::Child;
using torvel::bench::Frame;

constexpr std::size_t kMaxRequest = 1048576;
constexpr std::size_t kReadWindow = 524288;

std::string Base64(const unsigned char* data, std::size_t size) {
    std::string text(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                  static_cast<int>(size));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::vector<unsigned char> FromBase64(const std::string& text) {
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    std::size_t size = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (!text.empty() && text.back() == '=')
        --size;
    if (text.size() > 1 && text[text.size() - 2] == '=')
        --size;
    bytes.resize(size);
    return bytes;
}

// The largest piece of the document whose append request still fits the limit.
std::size_t PieceBytes() {
    const std::string envelope = R"({"reqAppendBuffer":{"generation":2147483647,"data":""}})";
    return (kMaxRequest - envelope.size()) / 4 * 3;
}

std::vector<std::string> UploadFrames(const std::vector<unsigned char>& document) {
    std::vector<std::string> frames;
    const std::size_t piece = PieceBytes();
    int generation = 0;
    for (std::size_t offset = 0; offset < document.size(); offset += piece) {
        const std::size_t n = std::min(piece, document.size() - offset);
        frames.push_back(Frame(R"({"reqAppendBuffer":{"generation":)" +
                               std::to_string(++generation) + R"(,"data":")" +
                               Base64(document.data() + offset, n) + "\"}}"));
    }
    return frames;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sends every frame from a second thread while this one reads as many replies.
double Pump(Child& child, const std::vector<std::string>& frames, std::string* last) {
    const auto start = Clock::now();
    std::thread writer([&] {
        for (const auto& frame : frames)
            child.WriteAll(frame);
    });
    std::string reply;
    for (std::size_t i = 0; i < frames.size() && child.ReadFrame(&reply); ++i) {
        if (last)
            *last = reply;
    }
    writer.join();
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const std::size_t size = mib << 20;
    std::vector<unsigned char> document(size);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < size; i += 8) {
        const auto word = random();
        for (std::size_t k = 0; k < 8 && i + k < size; ++k)
            document[i + k] = static_cast<unsigned char>(word >> (8 * k));
    }
    const auto upload = UploadFrames(document);
    std::vector<std::string> reads;
    for (std::size_t offset = 0; offset < size; offset += kReadWindow) {
        reads.push_back(Frame(R"({"reqReadBuffer":{"offset":)" + std::to_string(offset) +
                              R"(,"size":524288}})"));
    }

    Child host({torvel::bench::HostExecutable(), "bench"});
    std::string reply;
    const double up = Pump(host, upload, &reply);
    if (reply != R"({"replAppendBuffer":{"generation":)" + std::to_string(upload.size()) + "}}") {
        std::printf("upload failed: %s\n", reply.c_str());
        return 1;
    }
    // Read back and compare window by window.
    const auto start = Clock::now();
    std::thread writer([&] {
        for (const auto& frame : reads)
            host.WriteAll(frame);
    });
    bool same = true;
    std::size_t offset = 0;
    const std::string prefix = R"({"replReadBuffer":{"generation":0,"data":")";
    for (std::size_t i = 0; i < reads.size() && host.ReadFrame(&reply); ++i) {
        if (reply.compare(0, prefix.size(), prefix) != 0) {
            same = false;
            continue;
        }
        const auto bytes =
            FromBase64(reply.substr(prefix.size(), reply.size() - prefix.size() - 3));
        same = same &&
               std::equal(bytes.begin(), bytes.end(), document.begin() + static_cast<long>(offset));
        offset += bytes.size();
    }
    writer.join();
    const double down = Seconds(start);
    same = same && offset == size;
    const long host_rss = host.PeakRssKiB();
    host.Wait();

    Child echo_up({"cat"});
    const double cat_up = Pump(echo_up, upload, nullptr);
    echo_up.Wait();

    const double mb = static_cast<double>(size) / 1e6;
    std::printf("document of %zu MiB: %zu append requests of up to %zu bytes, %zu reads of %zu\n",
                mib, upload.size(), PieceBytes(), reads.size(), kReadWindow);
    std::printf("  read back %s\n", same ? "identical" : "DIFFERENT");
    std::printf("  upload:   host %.0f MB/s, cat %.0f MB/s: %.0f%% of cat (target >= 25%%)\n",
                mb / up, mb / cat_up, 100 * cat_up / up);
    std::printf(
        "  download: host %.0f MB/s, cat (same upload frames) %.0f MB/s: %.0f%% (target >= 25%%)\n",
        mb / down, mb / cat_up, 100 * cat_up / down);
    const double limit_mib = 1.25 * static_cast<double>(mib) + 32;
    std::printf("  host peak RSS %.1f MiB (target <= %.1f MiB)\n", host_rss / 1024.0, limit_mib);
    return same ? 0 : 1;
}
