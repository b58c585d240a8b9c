// CPU cost of mixing a minute of a module and a minute of an MP3 offline.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/mixer.h"
#include "tests/audio/fixture_files.h"
#include "tools/musicgen/composition.h"

namespace {

using zep::audio::Mixer;
using zep::audio::OutputKind;

constexpr size_t kMinute = 60 * 44100;
constexpr size_t kFrame = 735;  // one 60 fps video frame, as a capture pulls it

// The show's own ten-channel track, looped, from its busiest part (theme A).
void BM_ModuleMinute(benchmark::State& state) {
    const std::vector<uint8_t> bytes = zep::modwriter::WriteXm(zep::musicgen::ComposeSong());
    Mixer mixer;
    mixer.SelectOutput(OutputKind::Offline);
    mixer.Init();
    const uint32_t module = mixer.ModuleLoad(bytes.data(), bytes.size());
    mixer.Start();
    for (auto _ : state) {
        state.PauseTiming();
        mixer.ModulePlay(module, zep::audio::PackPosition(4, 0), true);
        state.ResumeTiming();
        std::vector<int16_t> out(kFrame * 2);
        for (size_t done = 0; done < kMinute; done += kFrame) mixer.MixOffline(out.data(), kFrame);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mp3Minute(benchmark::State& state) {
    const std::vector<uint8_t> bytes = zep::testing::ReadFixture("minute44_stereo.mp3");
    Mixer mixer;
    mixer.SelectOutput(OutputKind::Offline);
    mixer.Init();
    const uint32_t stream = mixer.StreamLoad(bytes.data(), bytes.size());
    if (!stream) {
        state.SkipWithError("no fixture");
        return;
    }
    mixer.Start();
    for (auto _ : state) {
        state.PauseTiming();
        mixer.StreamPlay(stream, true);
        state.ResumeTiming();
        std::vector<int16_t> out(kFrame * 2);
        for (size_t done = 0; done < kMinute; done += kFrame) mixer.MixOffline(out.data(), kFrame);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ModuleMinute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3Minute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
