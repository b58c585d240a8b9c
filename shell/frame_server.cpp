// The drawing half of a live run: the show off screen in real time, each frame to stdout.
#include "shell/frame_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "demosys/music_layer.h"
#include "demosys/timeline.h"
#include "platform/audio/mixer.h"
#include "platform/clock/clock.h"
#include "platform/gfx/device.h"
#include "platform/report/diagnostics.h"
#include "platform/report/message_box.h"
#include "platform/window/main_window.h"
#include "render/display.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/demo_hooks.h"
#include "shell/endless_wait_watch.h"
#include "shell/fast_start.h"
#include "shell/live_frame.h"
#include "shell/offscreen_surface.h"
#include "shell/program.h"
#include "shell/stop_signals.h"
#include "shell/timing_device.h"

namespace zep {

namespace {

struct ServedFrames {
    LiveFrame frame;
    bool lost = false;  // the reader has gone
};

// After each drawn frame: read it back and send it with the state of the show.
void SendFrame(float t, void* context) {
    auto* served = static_cast<ServedFrames*>(context);
    gfx::Device* device = GetDevice();
    gfx::ReadbackImage image;
    if (served->lost || !device || gfx::Failed(device->ReadBackBuffer(&image)) || image.pixels.empty()) return;
    LiveFrame& f = served->frame;
    f.width = image.width;
    f.height = image.height;
    f.pixels = std::move(image.pixels);
    f.demoTime = t;
    const ModulePosition position = Timeline().MusicPosition();
    f.order = position.order;
    f.row = position.row;
    f.stream = Timeline().streamPolling;
    f.streamSeconds = Timeline().musicSeconds;
    f.layers = ActiveEffectsByLayer();
    if (WriteLiveFrame(STDOUT_FILENO, f) != 0) served->lost = true;
}

// Commands from the showing process, one letter a line: p pause, r resume, q quit.
// False once it asks to quit or has gone.
bool ReadCommands() {
    char buffer[64];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) return true;  // nothing waiting
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == 'q') return false;
            if (buffer[i] == 'p') Timer().SetActive(false);
            if (buffer[i] == 'r') Timer().SetActive(true);
        }
    }
}

}  // namespace

int RunFrameServer(const CommandLine& cl) {
    const StopSignalScope stopSignals;
    std::signal(SIGPIPE, SIG_IGN);  // a reader that has gone ends the run, not the process
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    audio::GlobalMixer().SelectOutput(cl.serveFrames == "sound" ? audio::OutputKind::Device
                                                                : audio::OutputKind::Silent);
    SetMusicSystem(&GlobalMusicLayer());
    if (OpenOffscreenSurface(static_cast<uint32_t>(cl.width), static_cast<uint32_t>(cl.height)) != 0)
        return kExitFailure;
    InstallGlDevice();
    ServedFrames served;
    SetFrameObserver(SendFrame, &served);
    SetReportOnce(true);

    int status = kExitShowEnded;
    OffsetClock realTime;
    if (GxAppInit() != 0) {
        ReportMessage("Error", "GxAppInit() Failed", Severity::kNote);
        status = kExitFailure;
    } else {
        EndlessWaitWatch endlessWait(false, "a change of the data, or a key of the live window, moves it on");
        const unsigned fps = static_cast<unsigned>(cl.fps);
        int go = RunToStartInRealTime(fps, cl.start, realTime, &endlessWait);
        // Frames at the run's rate in real time.
        using Clock = std::chrono::steady_clock;
        const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        auto next = Clock::now();
        // Commands are read after each frame: a run asked to hold still from its start
        // still shows its first frame.
        while (go > 0 && !served.lost && StopSignal() == 0) {
            go = AppFrame();
            if (!ReadCommands()) break;
            endlessWait.Check();
            next += step;
            const auto now = Clock::now();
            if (next > now) std::this_thread::sleep_for(next - now);
            else if (now - next > 4 * step) next = now;  // far behind: do not rush to catch up
        }
        if (AppFrameFailed()) status = kExitFailure;
    }
    AppShutdown();
    SetReportOnce(false);
    SetClockSource(nullptr);
    SetFrameObserver(nullptr, nullptr);
    CloseOffscreenSurface();
    return status;
}

}  // namespace zep
