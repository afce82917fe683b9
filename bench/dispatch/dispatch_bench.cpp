// The cost of dispatching one request in process, without the channel.
#include <benchmark/benchmark.h>

#include "protocol/dispatcher.h"
#include "signer/signer_context.h"

namespace {

void BM_NativeVersion(benchmark::State& state) {
    // Built outside the loop, so its construction is not timed and all iterations share one
    // context.
    torvel::CSignerContext context;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            torvel::DispatchRequest(context, R"({"reqNativeVersion":{"generation":1}})"));
    }
}
BENCHMARK(BM_NativeVersion);

// Set up as BM_NativeVersion is, so the two figures differ by the request text alone.
void BM_Unknown(benchmark::State& state) {
    torvel::CSignerContext context;
    for (auto _ : state) {
        benchmark::DoNotOptimize(torvel::DispatchRequest(context, R"({"reqNothing":{}})"));
    }
}
BENCHMARK(BM_Unknown);

}  // namespace

BENCHMARK_MAIN();
