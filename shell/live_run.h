// A live run: the show plays while its data folder is watched; a change reloads the show
// and continues from the same demo time, keys move through it, an overlay says where it is.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/files/file_watcher.h"
#include "shell/command_line.h"
#include "shell/frame_sink.h"
#include "shell/endless_wait_watch.h"
#include "shell/live_changes.h"
#include "shell/live_controls.h"
#include "shell/live_overlay.h"
#include "shell/live_problems.h"
#include "shell/live_show.h"
#include "shell/shot_list.h"

namespace zep {

class LiveRun {
public:
    // The display and the music system are the caller's (RunLive sets them up).
    explicit LiveRun(const CommandLine& cl);
    ~LiveRun();
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    // Starts watching data/ and loads the show at --start. 0; -1 when the folder cannot
    // be watched, or when a run without a window cannot load the show.
    int Start();
    // One turn: window events, file changes, keys, then a frame (or a wait while paused
    // or when nothing can run). False once the run is over: --until reached, Escape, the
    // window closed, a signal; without a window also the show's end or its failure.
    bool Step();
    // Shuts the show down; the exit status (1 after a failure of the show without a
    // window, or shots or frames missed or not written).
    int Finish();

    // Demo time of the last frame shown.
    double DemoTime() const { return time_; }
    // A show runs and has neither ended nor failed.
    bool Playing() const { return playing_; }
    const LiveControls& Controls() const { return controls_; }
    const LiveProblems& Problems() const { return problems_; }
    const LiveOverlay& Overlay() const { return overlay_; }
    // Frames shown so far.
    uint64_t FramesShown() const { return frames_.count; }

    struct ShownFrames {
        ShotList* shots = nullptr;
        LiveOverlay* overlay = nullptr;
        FrameSink* sink = nullptr;  // --capture DIR/: every frame shown
        uint64_t count = 0;
        bool failed = false;        // a frame could not be written
    };

private:
    bool (*Between() const)();
    void Reload(const std::vector<std::string>& changed, const char* why);
    void Seek(double t);
    void AfterLoad(LiveLoad load);
    void Apply(const LiveAction& action);
    void Frame();
    void Pace();

    const CommandLine& cl_;
    FileWatcher watcher_;
    LiveShow show_;
    LiveProblems problems_;
    LiveControls controls_;
    LiveOverlay overlay_;
    ShotList shots_;
    std::unique_ptr<FrameSink> sink_;
    ShownFrames frames_;
    LiveChanges changes_;
    OffsetClock realTime_;
    EndlessWaitWatch endlessWait_{false};
    double time_ = 0.0;          // demo time of the last frame shown
    bool playing_ = false;       // a show runs and has neither ended nor failed
    bool quit_ = false;
    bool showOneFrame_ = false;  // the frame at a new time is drawn even while paused
    std::string announce_;       // said on stderr once the next frame is shown
    double nextFrame_ = 0.0;     // when the next frame of a run without a window is due
    bool finished_ = false;
    int status_ = 0;
};

// --live from its set-up to its end: a window, or a hidden one with the music silent in
// real time; the exit status.
int RunLive(const CommandLine& cl);

}  // namespace zep
