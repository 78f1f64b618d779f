// One look of a wait for the user's keys (KeyEventPoster::hasModifiersBeyond): a wait looks every
// 10 ms for up to 3 s while the user holds a key. With the chord's own Control allowed and no key
// held, the look reads the server's key state and the keys held. Run on a display (Xvfb).
#include "platform/input/InputMonitor.h"
#include "platform/input/KeyEventPoster.h"
#include "support/FakeInputMonitor.h"

#include <benchmark/benchmark.h>

namespace {

void BM_KeysFreeLook(benchmark::State& state)
{
    static FakeInputMonitor monitor;
    static KeyEventPoster poster(monitor);
    if (!poster.hasModifiersBeyond(InputMonitor::ControlFlag)) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(poster.hasModifiersBeyond(InputMonitor::ControlFlag));
}

} // namespace

BENCHMARK(BM_KeysFreeLook)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
