// How long a live reload of the shipped show takes, by the demo time it goes back to: the
// shutdown, the snapshot of data/, the start-up and the run to that time, then the first
// frame shown (OpenGL on the off-screen surface).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "demosys/music_layer.h"
#include "platform/audio/mixer.h"
#include "platform/clock/clock.h"
#include "platform/report/diagnostics.h"
#include "platform/report/message_box.h"
#include "shell/app.h"
#include "shell/data_dir.h"
#include "shell/live_show.h"
#include "shell/offscreen_surface.h"
#include "shell/timing_device.h"

namespace {

bool Ready() {
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        zep::SetMessageBoxHook(nullptr);
        zep::audio::GlobalMixer().SelectOutput(zep::audio::OutputKind::Silent);
        zep::SetMusicSystem(&zep::GlobalMusicLayer());
        zep::InstallGlDevice();
        zep::SetReportOnce(true);
        return zep::EnterDataDirectory(ZEP_SHOW_ROOT, "") == 0 && zep::OpenOffscreenSurface(640, 480) == 0;
    }();
    return ready;
}

// Argument 0: the demo time in seconds; argument 1: the frame rate of the run to it.
void BM_LiveReload(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no show or no off-screen surface");
        return;
    }
    const double t = static_cast<double>(state.range(0));
    zep::LiveShow show("data", static_cast<unsigned>(state.range(1)));
    zep::OffsetClock realTime;
    zep::SetClockSource(&realTime);
    if (show.Reload(t, {}, realTime).load != zep::LiveLoad::kReached) {
        state.SkipWithError("the show did not reach the time");
        return;
    }
    double firstFrame = 0.0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        const zep::LiveReloadResult r = show.Reload(t, {"data/script.txt"}, realTime);
        const auto reloaded = std::chrono::steady_clock::now();
        zep::AppFrame();
        const auto shown = std::chrono::steady_clock::now();
        if (!r.newFiles) {
            state.SkipWithError("the reload failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(reloaded - began).count());
        firstFrame += std::chrono::duration<double>(shown - reloaded).count();
    }
    state.counters["first_frame_ms"] =
        benchmark::Counter(firstFrame * 1000.0, benchmark::Counter::kAvgIterations);
    show.Close();
    zep::SetClockSource(nullptr);
}
BENCHMARK(BM_LiveReload)
    ->ArgsProduct({{0, 10, 30, 60, 120}, {60}})
    ->Args({30, 30})
    ->Args({120, 30})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
