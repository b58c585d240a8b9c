// The live run's turns: changes reload the show, keys pause and move it, frames paced.
#include "shell/live_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demosys/music_layer.h"
#include "demosys/timeline.h"
#include "platform/audio/mixer.h"
#include "platform/clock/clock.h"
#include "platform/report/diagnostics.h"
#include "platform/report/message_box.h"
#include "platform/window/main_window.h"
#include "render/display.h"
#include "shell/app.h"
#include "shell/offscreen_surface.h"
#include "shell/program.h"
#include "shell/stop_signals.h"
#include "shell/timing_device.h"

namespace zep {

namespace {

constexpr const char* kFolder = "data";

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PumpWindow() {
    PumpEvents();
    return AppRunning() && StopSignal() == 0;
}

// Every shown frame: the overlay on top, then the shots and the captured frames, which keep
// what the screen shows.
void OnShownFrame(float t, void* context) {
    auto* frames = static_cast<LiveRun::ShownFrames*>(context);
    ++frames->count;
    frames->overlay->Draw(t);
    if (!frames->sink && !frames->shots->Wants(t)) return;
    gfx::Device* device = GetDevice();
    gfx::ReadbackImage image;
    if (!device || gfx::Failed(device->ReadBackBuffer(&image)) || image.pixels.empty()) {
        frames->failed = frames->failed || frames->sink != nullptr;
        return;
    }
    frames->shots->Take(t, image.width, image.height, image.pixels.data());
    if (frames->sink && frames->sink->WriteFrame(image.width, image.height, image.pixels.data()) != 0)
        frames->failed = true;
}

std::string Joined(const std::vector<std::string>& paths) {
    std::string out;
    for (size_t i = 0; i < paths.size() && i < 3; ++i) out += (i ? ", " : "") + paths[i];
    if (paths.size() > 3) out += " and " + std::to_string(paths.size() - 3) + " more";
    return out;
}

}  // namespace

LiveRun::LiveRun(const CommandLine& cl) : cl_(cl), show_(kFolder, static_cast<unsigned>(cl.fps)), shots_(cl.shots) {
    if (CaptureKindOf(cl.capture) == CaptureKind::kFrames) sink_ = MakePngFolderSink(cl.capture);
    frames_.sink = sink_.get();
    frames_.shots = &shots_;
    frames_.overlay = &overlay_;
    overlay_.SetShow(&controls_, &problems_);
    overlay_.KeepFrames(!cl.headless);
}

LiveRun::~LiveRun() { Finish(); }

bool (*LiveRun::Between() const)() { return cl_.headless ? nullptr : PumpWindow; }

void LiveRun::AfterLoad(LiveLoad load) {
    // Shutdown took the window's receivers away with the demo system.
    SetKeyHook(&controls_);
    SetActivationHook(&controls_);
    playing_ = load == LiveLoad::kReached;
    showOneFrame_ = playing_;
    // (A window closed during the load stops it too: nothing to say then.)
    if (load == LiveLoad::kEnded && AppRunning() && StopSignal() == 0)
        std::fprintf(stderr, "live: the show ends before %.2f s\n", time_);
}

void LiveRun::Reload(const std::vector<std::string>& changed, const char* why) {
    const bool first = !show_.Files();
    overlay_.DropDeviceObjects();
    problems_.Clear();
    const LiveReloadResult r = show_.Reload(time_, changed, realTime_, Between());
    AfterLoad(r.load);
    // The differences name what changed; without any (a file saved back as it was), the
    // changed files the show has, which leaves out the scratch files a tool made and
    // removed again.
    std::vector<std::string> named = r.differences;
    if (named.empty() && show_.Files())
        for (const std::string& path : changed)
            if (show_.Files()->Has(path)) named.push_back(path);
    const std::string what = named.empty() ? std::string(why) : Joined(named) + " changed";
    char line[512];
    if (r.newFiles && first) {
        std::snprintf(line, sizeof line, "live: loaded in %.3f s", r.seconds);
    } else if (r.newFiles) {
        std::snprintf(line, sizeof line, "live: %s: reloaded in %.3f s", what.c_str(), r.seconds);
    } else if (r.fellBack) {
        std::snprintf(line, sizeof line, "live: %s: the new files cannot run (%zu error%s above); the last good show goes on",
                      what.c_str(), problems_.Errors(), problems_.Errors() == 1 ? "" : "s");
    } else {
        std::snprintf(line, sizeof line, "live: %s: the show cannot run%s", what.c_str(),
                      cl_.headless ? "" : "; waiting for a change");
    }
    char summary[96];
    std::snprintf(summary, sizeof summary, "loaded in %.2f s", r.seconds);
    overlay_.SetLoad(summary, r.fellBack);
    announce_ = line;
}

void LiveRun::Seek(double t) {
    if (t < 0.0) t = 0.0;
    // Past the end (or a failure) there is nothing to run on to.
    if (!playing_ && t >= time_) return;
    overlay_.DropDeviceObjects();
    time_ = t;
    AfterLoad(show_.Seek(t, realTime_, Between()));
}

void LiveRun::Apply(const LiveAction& action) {
    switch (action.kind) {
        case LiveAction::kTogglePause: controls_.TogglePause(); break;
        case LiveAction::kSeekBy: Seek(time_ + action.seconds); break;
        case LiveAction::kSeekTo: Seek(action.seconds); break;
        case LiveAction::kReload: Reload({}, "R pressed"); break;
        case LiveAction::kToggleOverlay: overlay_.Toggle(); break;
        case LiveAction::kQuit: quit_ = true; break;
    }
}

void LiveRun::Frame() {
    const bool runs = controls_.Runs() || showOneFrame_;
    if (playing_ && runs != Timeline().running) Timer().SetActive(runs);
    if (playing_ && runs) {
        const uint64_t before = frames_.count;
        if (AppFrame() == 0) {
            playing_ = false;
            if (AppFrameFailed()) {
                std::fprintf(stderr, "live: the show stopped at %.2f s (above); waiting for a change\n", GetDemoTime());
            } else {
                std::fprintf(stderr, "live: the show ended at %.2f s\n", GetDemoTime());
            }
        } else {
            endlessWait_.Check();
        }
        if (frames_.count > before) {
            time_ = GetDemoTime();
            showOneFrame_ = false;
            if (!announce_.empty()) {
                std::fprintf(stderr, "%s, showing %.2f s, frame %llu\n", announce_.c_str(), time_,
                             static_cast<unsigned long long>(frames_.count - 1));
                announce_.clear();
            }
        }
    } else {
        if (!announce_.empty()) {
            std::fprintf(stderr, "%s\n", announce_.c_str());
            announce_.clear();
        }
        showOneFrame_ = false;
        // A paused, ended or stopped show stays on screen under an overlay that keeps
        // changing (Tab, a reload's problems, the failure that stopped it).
        if (show_.Running()) overlay_.Redraw(static_cast<float>(time_));
        ClockSleep(15);
    }
}

// Headless runs keep the frame rate they were given, in real time; a window's frames wait
// for the display.
void LiveRun::Pace() {
    if (!cl_.headless) return;
    const double step = 1.0 / cl_.fps;
    const double now = Now();
    if (nextFrame_ == 0.0 || now > nextFrame_ + step) nextFrame_ = now;
    nextFrame_ += step;
    const double wait = nextFrame_ - now;
    if (wait > 0.0) SystemClock().Sleep(static_cast<uint32_t>(wait * 1000.0));
}

int LiveRun::Start() {
    std::string why;
    if (watcher_.Watch(kFolder, &why) != 0) {
        std::fprintf(stderr, "zep01: --live watches the show's data/ folder: %s\n", why.c_str());
        return -1;
    }
    SetFrameObserver(OnShownFrame, &frames_);
    SetClockSource(&realTime_);
    SetAppRunning(true);
    time_ = cl_.start;
    Reload({}, "started");
    // Reloads leave the window where the author put it.
    SetDisplayWindowHook(nullptr);
    std::fprintf(stderr, "live: watching %s/ for changes%s\n", kFolder,
                 cl_.headless ? "" : " (Space pause, Left/Right 1 s, Page Up/Down 10 s, Home, R reload, Tab overlay)");
    // Without a window nobody can fix the files while the run waits.
    if (cl_.headless && !show_.Running()) {
        std::fprintf(stderr, "%s\n", announce_.c_str());
        return -1;
    }
    return 0;
}

bool LiveRun::Step() {
    PumpEvents();
    if (quit_ || !AppRunning() || StopSignal() != 0) return false;
    const double now = Now();
    changes_.Add(watcher_.Poll(), now);
    if (watcher_.TakeOverflow()) changes_.Add({std::string(kFolder) + "/"}, now);
    for (const LiveAction& action : controls_.TakeActions()) Apply(action);
    if (quit_) return false;
    if (changes_.Due(now)) Reload(changes_.Take(), "");
    if (cl_.until >= 0.0 && time_ >= cl_.until) return false;
    Frame();
    Pace();
    // Without a window nobody moves back from the end, and a failure is the run's.
    if (cl_.headless && !playing_) return false;
    return !frames_.failed;
}

int LiveRun::Finish() {
    if (finished_) return status_;
    finished_ = true;
    int status = kExitShowEnded;
    if (cl_.headless && AppFrameFailed()) status = kExitFailure;
    if (shots_.ReportMissed(time_) > 0 || shots_.Failures() > 0) status = kExitFailure;
    if (frames_.failed || (sink_ && sink_->Finish() != 0)) status = kExitFailure;
    overlay_.DropDeviceObjects();
    show_.End();
    SetFrameObserver(nullptr, nullptr);
    SetClockSource(nullptr);
    status_ = status;
    return status;
}

int RunLive(const CommandLine& cl) {
    const StopSignalScope stopSignals;
    if (cl.headless) {
        // The music plays in real time, unheard, so that waits on it pass as in a window.
        audio::GlobalMixer().SelectOutput(audio::OutputKind::Silent);
        if (OpenOffscreenSurface(static_cast<uint32_t>(cl.width), static_cast<uint32_t>(cl.height)) != 0)
            return kExitFailure;
    } else {
        if (CreateMainWindow() != 0) {
            ReportMessage("Error", "Cannot open the window");
            return kExitFailure;
        }
        SetDisplayWindow(MainWindow());
        SetDisplayWindowHook(StyleMainWindow);
        ShowMainWindow();
        PumpEvents();
    }
    // Problems go to the screen and stderr: a message box would stop the show.
    const MessageBoxHook boxes = SetMessageBoxHook(nullptr);
    InstallGlDevice();
    SetMusicSystem(&GlobalMusicLayer());

    int status;
    {
        LiveRun run(cl);
        status = run.Start() == 0 ? kExitShowEnded : kExitFailure;
        while (status == kExitShowEnded && run.Step()) {
        }
        if (run.Finish() != kExitShowEnded) status = kExitFailure;
    }
    if (const int signal = StopSignal()) {
        std::fprintf(stderr, "zep01: stopped by %s\n", StopSignalName(signal));
        status = ExitStatusForSignal(signal);
    }
    SetKeyHook(nullptr);
    SetActivationHook(nullptr);
    SetMessageBoxHook(boxes);
    SetDisplayWindowHook(nullptr);
    if (cl.headless) {
        CloseOffscreenSurface();
    } else {
        SetDisplayWindow(nullptr);
        DestroyMainWindow();
    }
    return status;
}

}  // namespace zep
