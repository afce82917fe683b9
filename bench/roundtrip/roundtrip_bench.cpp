// Small requests through the host beside the same frames through `cat`: one request at a time
// (round-trip latency) and many in flight (requests per second). Prints figures and ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child.h"

namespace {

using Clock = std::chrono::steady_clock;
using torvel::bench::Child;

const std::string kRequest = R"({"reqNativeVersion":{"generation":1}})";

struct Latency {
    double median_us;
    double p99_us;
};

// Keeps one request in flight: the next frame is written only after the whole reply to the last
// one has been read, so a sample covers both pipes and the child's work.
Latency PingPong(const std::vector<std::string>& argv, int count) {
    Child child(argv);
    const std::string frame = torvel::bench::Frame(kRequest);
    std::string reply;
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(count));
    // The first 100 rounds are run but not sampled: a count of 20000 sends 20100 requests and
    // keeps 20000 times.
    for (int i = 0; i < count + 100; ++i) {
        const auto start = Clock::now();
        child.WriteAll(frame);
        if (!child.ReadFrame(&reply))
            break;
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        if (i >= 100)
            samples.push_back(took.count());  // after a warm-up
    }
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {0, 0};
    // Indexes into the sorted times: 20000 samples give 10000 for the median and 19800 for the
    // 99th percentile. With a single sample both are 0, so neither runs past the end.
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

double Pipelined(const std::vector<std::string>& argv, int count) {
    Child child(argv);
    std::string batch;
    for (int i = 0; i < 1000; ++i)
        batch += torvel::bench::Frame(kRequest);
    const auto start = Clock::now();
    // Writing needs its own thread: if nobody read the replies meanwhile, the child could block on
    // a full output pipe, stop reading, and leave the write here blocked too.
    std::thread writer([&] {
        // Whole batches are sent, so the number of requests is rounded up to a thousand: a count
        // of 2500 sends 3000.
        for (int sent = 0; sent < count; sent += 1000)
            child.WriteAll(batch);
        child.CloseInput();
    });
    std::string reply;
    int received = 0;
    while (received < count && child.ReadFrame(&reply))
        ++received;
    // Taken before the join, so the clock stops at the last reply counted. The join must still
    // come before the return, since the thread uses the child and the batch by reference.
    const std::chrono::duration<double> took = Clock::now() - start;
    writer.join();
    // Divides what was really received, so a child that stops early is rated on the replies it
    // gave.
    return received / took.count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const std::vector<std::string> host{torvel::bench::HostExecutable(), "bench"};
    const std::vector<std::string> echo{"cat"};

    const Latency host_latency = PingPong(host, count);
    const Latency echo_latency = PingPong(echo, count);
    std::printf("round trip, %d small requests one at a time\n", count);
    std::printf("  host: median %.1f us, p99 %.1f us\n", host_latency.median_us,
                host_latency.p99_us);
    std::printf("  cat:  median %.1f us, p99 %.1f us\n", echo_latency.median_us,
                echo_latency.p99_us);
    std::printf("  ratio host/cat: median %.2fx, p99 %.2fx (target <= 1.5x)\n",
                host_latency.median_us / echo_latency.median_us,
                host_latency.p99_us / echo_latency.p99_us);

    const int pipelined = count * 10;
    const double host_rate = Pipelined(host, pipelined);
    const double echo_rate = Pipelined(echo, pipelined);
    std::printf("pipelined, %d small requests in flight\n", pipelined);
    std::printf("  host: %.0f requests/s (target >= 200000)\n", host_rate);
    std::printf("  cat:  %.0f frames/s\n", echo_rate);
    std::printf("  ratio host/cat: %.2f\n", host_rate / echo_rate);
    return 0;
}
