// Benchmarks of the demo core: parsing a long script and one frame's walks.
#include <benchmark/benchmark.h>

#include <string>

#include "demosys/effect.h"
#include "demosys/script.h"
#include "demosys/timeline.h"
#include "platform/clock/clock.h"
#include "platform/report/message_box.h"

namespace {

zep::Effect benchEffects[] = {zep::Effect("BENCH_00"), zep::Effect("BENCH_01"), zep::Effect("BENCH_02"),
                              zep::Effect("BENCH_03"), zep::Effect("BENCH_04"), zep::Effect("BENCH_05"),
                              zep::Effect("BENCH_06"), zep::Effect("BENCH_07")};

// A script of the show's mix: effect commands, syncs, waits and comments.
std::string MakeScript(int blocks) {
    std::string s;
    for (int i = 0; i < blocks; ++i) {
        const std::string name = "bench_0" + std::to_string(i % 8);
        s += "// block " + std::to_string(i) + "\nSYNC " + std::to_string(i / 64) + " " + std::to_string(i % 64) +
             "\nFXLOAD " + name + "\nFXSTART " + name + "\nFXCOMMAND " + name + " layer " + std::to_string(i % 8) +
             "\nWAIT 0.5\nFXSTOP " + name + "\n";
    }
    return s;
}

void BM_ParseScript(benchmark::State& state) {
    const std::string script = MakeScript(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = script;
        zep::CommandList list;
        benchmark::DoNotOptimize(zep::ParseScript(text.data(), list));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
    state.counters["commands"] = static_cast<double>(state.range(0) * 6);
}
BENCHMARK(BM_ParseScript)->Arg(100)->Arg(10000);

// The per-frame drawing of the timeline with every bench effect active, spread over layers.
void BM_RenderFrameEffects(benchmark::State& state) {
    zep::ResetTimeline();
    for (int i = 0; i < 8; ++i) {
        benchEffects[i].layer = i % 3;
        zep::ActiveAppend(&benchEffects[i]);
    }
    for (auto _ : state) benchmark::DoNotOptimize(zep::RenderFrameEffects());
    zep::ResetTimeline();
}
BENCHMARK(BM_RenderFrameEffects);

}  // namespace

BENCHMARK_MAIN();
