// The show of a live run: loaded from a snapshot of the data folder and brought to a demo
// time through the fast start; loaded again, whole, when the files change, and loaded from
// the last files that could run when the new ones cannot.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "resources/file_snapshot.h"

namespace zep {

// How a load ended.
enum class LiveLoad {
    kReached,  // the show runs from the demo time asked for
    kEnded,    // the script ended before that time: the show is over
    kFailed,   // the files cannot run (start-up failed, or the show failed on the way)
};

struct LiveReloadResult {
    LiveLoad load = LiveLoad::kFailed;  // of what runs now (the new files, or the last good ones)
    bool newFiles = false;              // the new files are what runs
    bool fellBack = false;              // the new files failed and the last good ones run again
    std::vector<std::string> differences;  // files that differ from the last good ones
    double seconds = 0.0;               // wall time from the call to the show in place
};

class LiveShow {
public:
    // Frames of the run to a demo time are `fps` apart, as in a run from the start. While
    // it lives, shutdown keeps the device for the next start-up (AppConfig::keepDisplay).
    LiveShow(std::string folder, unsigned fps);
    ~LiveShow();
    LiveShow(const LiveShow&) = delete;
    LiveShow& operator=(const LiveShow&) = delete;

    // Shuts down whatever runs, reads the folder again (the files in `changed` are read
    // whatever their times say) and runs the new show to demo time t; when the new files
    // cannot run, the last good ones are run to t instead. The clock is `realTime` from
    // then on, going on from where the run to t stopped, so demo time continues from t.
    // Every few frames `between` runs (a window pumps its events; false stops the run).
    LiveReloadResult Reload(double t, const std::vector<std::string>& changed, OffsetClock& realTime,
                            bool (*between)() = nullptr);
    // The running show (the same files) to another demo time: forward by running on,
    // backward by loading it again.
    LiveLoad Seek(double t, OffsetClock& realTime, bool (*between)() = nullptr);
    // Shuts the show down (nothing when none runs); the device stays for the next load.
    void Close();
    // Shuts the show down and closes the device too.
    void End();

    bool Running() const { return running_; }
    // Files of the show that runs (null before the first load that could run).
    const FileSnapshot* Files() const { return good_.get(); }

private:
    LiveLoad Load(const FileSnapshot& files, double t, OffsetClock& realTime, bool (*between)());
    LiveLoad RunOn(double t, OffsetClock& realTime, bool (*between)());

    std::string folder_;
    unsigned fps_;
    bool running_ = false;
    std::unique_ptr<FileSnapshot> good_;
};

}  // namespace zep
