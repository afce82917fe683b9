// A large random document uploaded in the largest pieces one request carries and read back in
// the largest windows, through three programs in one run: `cat` echoing the same frames, the
// reference host beside this file (only what the two requests need, with OpenSSL's base64)
// and torvelhost with its signer component. Prints the best MB/s of each over the rounds, the
// host's speed as a share of the reference's, and the peak memory of both hosts. Beside the
// wall-clock figures, the data moved per second of each program's own processor time, which a
// busy machine disturbs far less.
//
//   document_bench [MiB [rounds]] [--min-ratio R]
//
// 64 MiB and 3 rounds by default. With --min-ratio the exit status is 1 when the host's share
// of the reference's speed per processor second falls below R either way, or its peak memory
// is over its target. The ratios compare two programs measured in one run, never a time.
// The component is found as the host finds it, so TORVELHOST_COMPONENT_PATH chooses another.
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child.h"

namespace {

using Clock = std::chrono::steady_clock;
using torvel::bench::Child;
using torvel::bench::Frame;

// The data of the largest append request that stays within the 1 MiB request limit with any
// generation, and the largest window one read returns.
constexpr std::size_t kPieceBytes = 786384;
constexpr std::size_t kReadWindow = 524288;
// Room for a reply that carries no data.
constexpr std::size_t kSmallReply = 64;

std::string Base64(const unsigned char* data, std::size_t size) {
    std::string text(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                  static_cast<int>(size));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

struct Workload {
    std::vector<std::string> upload;
    std::string last_upload_reply;
    std::vector<std::string> reads;
    // The frames the hosts answer the reads with, which `cat` echoes for its download figure.
    std::vector<std::string> read_replies;
};

Workload MakeWorkload(const std::vector<unsigned char>& document) {
    Workload work;
    int generation = 0;
    for (std::size_t offset = 0; offset < document.size(); offset += kPieceBytes) {
        const std::size_t n = std::min(kPieceBytes, document.size() - offset);
        work.upload.push_back(Frame(R"({"reqAppendBuffer":{"generation":)" +
                                    std::to_string(++generation) + R"(,"data":")" +
                                    Base64(document.data() + offset, n) + "\"}}"));
    }
    work.last_upload_reply =
        R"({"replAppendBuffer":{"generation":)" + std::to_string(generation) + "}}";
    for (std::size_t offset = 0; offset < document.size(); offset += kReadWindow) {
        const std::size_t n = std::min(kReadWindow, document.size() - offset);
        work.reads.push_back(Frame(R"({"reqReadBuffer":{"offset":)" + std::to_string(offset) +
                                   R"(,"size":524288}})"));
        work.read_replies.push_back(Frame(R"({"replReadBuffer":{"generation":0,"data":")" +
                                          Base64(document.data() + offset, n) + "\"}}"));
    }
    return work;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Speed {
    double wall = 0;  // MB per second
    double cpu = 0;   // MB per second of the program's processor time
};

// Sends every frame from a second thread while this one reads as many replies into `replies`,
// each given `reply_room` bytes, written once, before the clock starts, so that the benchmark's own
// fresh pages are not counted against the program.
Speed Pump(Child& child, const std::vector<std::string>& frames, std::size_t reply_room, double mb,
           std::vector<std::string>* replies) {
    replies->resize(frames.size());
    for (auto& reply : *replies) {
        reply.assign(reply_room, '\0');
        reply.clear();
    }
    const double cpu_start = child.CpuSeconds();
    const auto start = Clock::now();
    std::thread writer([&] {
        for (const auto& frame : frames)
            child.WriteAll(frame);
    });
    for (auto& reply : *replies) {
        if (!child.ReadFrame(&reply))
            break;
    }
    writer.join();
    return {mb / Seconds(start), mb / (child.CpuSeconds() - cpu_start)};
}

struct Figures {
    Speed up;
    Speed down;
    long peak_kib = 0;
    bool ok = true;
};

// One upload and download through a host, its replies checked after the clock stopped.
Figures RunHost(const std::vector<std::string>& argv, const Workload& work, double mb) {
    Figures figures;
    Child host(argv);
    std::vector<std::string> replies;
    // The host's start and the creation of its component stay outside the clock.
    Pump(host, {Frame(R"({"reqBufferSize":{}})")}, 0, mb, &replies);
    figures.up = Pump(host, work.upload, kSmallReply, mb, &replies);
    figures.ok = replies.back() == work.last_upload_reply;
    figures.down = Pump(host, work.reads, work.read_replies.front().size(), mb, &replies);
    for (std::size_t i = 0; i < replies.size(); ++i)
        figures.ok = figures.ok && replies[i] == std::string_view(work.read_replies[i]).substr(4);
    figures.peak_kib = host.PeakRssKiB();
    host.Wait();
    return figures;
}

// `cat` echoing the upload frames, then the download's reply frames.
Figures RunCat(const Workload& work, double mb) {
    Figures figures;
    Child cat({"cat"});
    std::vector<std::string> replies;
    figures.up = Pump(cat, work.upload, work.upload.front().size(), mb, &replies);
    figures.down = Pump(cat, work.read_replies, work.read_replies.front().size(), mb, &replies);
    cat.Wait();
    return figures;
}

void KeepBest(Speed* best, const Speed& run) {
    best->wall = std::max(best->wall, run.wall);
    best->cpu = std::max(best->cpu, run.cpu);
}

void KeepBest(Figures* best, const Figures& run) {
    KeepBest(&best->up, run.up);
    KeepBest(&best->down, run.down);
    best->peak_kib = std::max(best->peak_kib, run.peak_kib);
    best->ok = best->ok && run.ok;
}

void PrintRow(const char* name, const Figures& f) {
    std::printf("  %-12s %9.0f %9.0f %12.0f %9.0f\n", name, f.up.wall, f.down.wall, f.up.cpu,
                f.down.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> numbers;
    double min_ratio = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--min-ratio") == 0 && i + 1 < argc)
            min_ratio = std::strtod(argv[++i], nullptr);
        else
            numbers.emplace_back(argv[i]);
    }
    const std::size_t mib = numbers.size() > 0 ? std::strtoul(numbers[0].c_str(), nullptr, 10) : 64;
    const int rounds = numbers.size() > 1 ? std::atoi(numbers[1].c_str()) : 3;
    const std::size_t size = mib << 20;
    std::vector<unsigned char> document(size);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < size; i += 8) {
        const auto word = random();
        for (std::size_t k = 0; k < 8 && i + k < size; ++k)
            document[i + k] = static_cast<unsigned char>(word >> (8 * k));
    }
    const Workload work = MakeWorkload(document);
    const double mb = static_cast<double>(size) / 1e6;

    Figures cat, reference, host;
    for (int round = 0; round < rounds; ++round) {
        KeepBest(&cat, RunCat(work, mb));
        KeepBest(&reference, RunHost({TORVEL_REFERENCE_HOST}, work, mb));
        KeepBest(&host, RunHost({torvel::bench::HostExecutable(), "bench"}, work, mb));
    }

    std::printf(
        "document of %zu MiB: %zu appends of up to %zu bytes, %zu reads of %zu; best of %d\n", mib,
        work.upload.size(), kPieceBytes, work.reads.size(), kReadWindow, rounds);
    std::printf("  %-12s %9s %9s %12s %9s\n", "MB/s", "up", "down", "per CPU: up", "down");
    PrintRow("cat", cat);
    PrintRow("reference", reference);
    PrintRow("torvelhost", host);
    const double up_ratio = host.up.wall / reference.up.wall;
    const double down_ratio = host.down.wall / reference.down.wall;
    const double cpu_up_ratio = host.up.cpu / reference.up.cpu;
    const double cpu_down_ratio = host.down.cpu / reference.down.cpu;
    std::printf("  torvelhost / reference: up %.2f, down %.2f (target >= 0.80)\n", up_ratio,
                down_ratio);
    std::printf("  per CPU second, torvelhost / reference: up %.2f, down %.2f\n", cpu_up_ratio,
                cpu_down_ratio);
    std::printf("  reference / cat:        up %.2f, down %.2f\n", reference.up.wall / cat.up.wall,
                reference.down.wall / cat.down.wall);
    const double limit_mib = 1.25 * static_cast<double>(mib) + 32;
    std::printf("  peak RSS: torvelhost %.1f MiB (target <= %.1f), reference %.1f MiB\n",
                host.peak_kib / 1024.0, limit_mib, reference.peak_kib / 1024.0);
    std::printf("  replies %s\n",
                reference.ok && host.ok ? "identical to the document" : "DIFFER from the document");
    if (!reference.ok || !host.ok)
        return 1;
    // The guard compares processor time: on a shared machine the wall-clock ratios of one run
    // swing by a factor of two or more with what else runs.
    if (cpu_up_ratio < min_ratio || cpu_down_ratio < min_ratio) {
        std::printf("  FAILED: a ratio per CPU second is below %.2f\n", min_ratio);
        return 1;
    }
    if (min_ratio > 0 && host.peak_kib / 1024.0 > limit_mib) {
        std::printf("  FAILED: the host's peak memory is over its target\n");
        return 1;
    }
    return 0;
}
