// The live show: the whole show rebuilt from a snapshot and run to the demo time it had.
#include "shell/live_show.h"

#include <chrono>
#include <cstdint>

#include "demosys/timeline.h"
#include "platform/report/diagnostics.h"
#include "render/display.h"
#include "shell/app.h"
#include "shell/fast_start.h"

namespace zep {

LiveShow::LiveShow(std::string folder, unsigned fps) : folder_(std::move(folder)), fps_(fps) {
    Config().keepDisplay = true;
}

LiveShow::~LiveShow() { End(); }

void LiveShow::End() {
    Close();
    SetPlainFileSource(nullptr);
    if (!Config().keepDisplay) return;
    Config().keepDisplay = false;
    CloseDevice();
    ShutdownDirect3D();
}

void LiveShow::Close() {
    if (!running_) return;
    AppShutdown();
    running_ = false;
}

LiveLoad LiveShow::RunOn(double t, OffsetClock& realTime, bool (*between)()) {
    // A paused show runs the frames on the way: whoever paused it pauses it again.
    Timer().SetActive(true);
    if (RunToStartInRealTime(fps_, t, realTime, nullptr, between) > 0) return LiveLoad::kReached;
    if (AppFrameFailed()) {
        Close();
        return LiveLoad::kFailed;
    }
    return LiveLoad::kEnded;
}

LiveLoad LiveShow::Load(const FileSnapshot& files, double t, OffsetClock& realTime, bool (*between)()) {
    Close();
    SetPlainFileSource(&files);
    // Start-up on the virtual clock too: demo time 0 is the first frame, as in a headless run.
    VirtualClock startUp(realTime.Milliseconds());
    SetClockSource(&startUp);
    const int started = GxAppInit();
    running_ = true;
    realTime.ContinueFrom(startUp.Milliseconds());
    SetClockSource(&realTime);
    if (started != 0) {
        Close();
        return LiveLoad::kFailed;
    }
    return RunOn(t, realTime, between);
}

LiveReloadResult LiveShow::Reload(double t, const std::vector<std::string>& changed, OffsetClock& realTime,
                                  bool (*between)()) {
    const auto began = std::chrono::steady_clock::now();
    LiveReloadResult result;
    Close();
    auto trial = std::make_unique<FileSnapshot>();
    std::string why;
    if (trial->Take(folder_, good_.get(), changed, &why) != 0) {
        Diagnose(Severity::kError, nullptr, 0, "%s", why.c_str());
    } else {
        if (good_) result.differences = trial->Differences(*good_);
        result.load = Load(*trial, t, realTime, between);
        if (result.load != LiveLoad::kFailed) {
            good_ = std::move(trial);
            result.newFiles = true;
        }
    }
    if (!result.newFiles) {
        SetPlainFileSource(good_.get());
        if (good_) {
            result.load = Load(*good_, t, realTime, between);
            result.fellBack = true;
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

LiveLoad LiveShow::Seek(double t, OffsetClock& realTime, bool (*between)()) {
    if (!good_) return LiveLoad::kFailed;
    // Forward within a running show: the frames in between are run as a start would run them.
    if (running_ && static_cast<float>(t) > GetDemoTime()) return RunOn(t, realTime, between);
    return Load(*good_, t, realTime, between);
}

}  // namespace zep
