// --live: the show drawn by a process of its own, restarted at the same demo time when the
// data changes; the new one takes over once it shows its first frame, so a broken file
// leaves the running show on screen with the reason beside it.
#include "shell/live_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/folder_watch.h"
#include "platform/window/live_window.h"
#include "shell/command_line.h"
#include "shell/frame_sink.h"
#include "shell/live_child.h"
#include "shell/program.h"
#include "shell/shot_list.h"
#include "shell/stop_signals.h"

namespace zep {

namespace {

// Virtual-key codes of the live keys.
constexpr int kKeyTab = 9, kKeyEscape = 27, kKeySpace = 32, kKeyPageUp = 33, kKeyPageDown = 34, kKeyHome = 36,
              kKeyLeft = 37, kKeyRight = 39, kKeyR = 'R';
// Changes closer together than this are one (an editor's save is several writes).
constexpr double kSettleSeconds = 0.05;
// How many lines of a failed start are shown.
constexpr size_t kShownErrorLines = 8;

std::string Seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", t);
    return text;
}

// Names a change for the messages: the first changed file that is still there (an
// editor's temporary files have gone by then), and how many more there were.
std::string ChangeName(const std::vector<std::string>& changed) {
    std::error_code ec;
    std::vector<std::string> there;
    for (const std::string& path : changed)
        if (std::filesystem::exists(path, ec)) there.push_back(path);
    if (there.empty()) return changed[0];  // removed
    std::string name = there[0];
    if (there.size() > 1) name += " and " + std::to_string(there.size() - 1) + " more";
    return name;
}

class LiveRun {
public:
    explicit LiveRun(const CommandLine& cl) : cl_(cl) {
        base_ = {"/proc/self/exe"};
        const std::vector<std::string> kept =
            ArgumentsWithout(cl, {"--live", "--capture", "--shot", "--until", "--start", "--data", "--window",
                                  "--headless", "--progress-lines", "--warm-from", "--trace"});
        base_.insert(base_.end(), kept.begin(), kept.end());
        std::error_code ec;
        base_.insert(base_.end(), {"--data", std::filesystem::current_path(ec).string(), "--serve-frames",
                                   cl.headless ? "silent" : "sound"});
        if (cl.trace) base_.push_back("--trace");
        shownTime_ = cl.start;
    }

    int Run();

private:
    // A new drawing process from demo time t; the running one holds still meanwhile.
    void Begin(double t, const std::string& why);
    void Poll();
    void TakeOver();
    void HandleKey(int key);
    void Seek(double t, const char* why) { Begin(std::max(0.0, t), why); }
    void ShowFrame(const LiveFrame& frame);
    LiveOverlay Overlay() const;
    void Forward(LiveChild& child, bool failing);

    const CommandLine& cl_;
    std::vector<std::string> base_;
    std::unique_ptr<LiveChild> current_, next_;
    std::string nextWhy_;
    double nextFrom_ = 0.0;
    bool paused_ = false;
    bool overlay_ = false;
    bool ended_ = false;  // the current show has played to its end
    int failures_ = 0;    // starts that showed nothing
    std::vector<std::string> errors_;
    LiveFrame last_;
    bool haveFrame_ = false;
    double shownTime_ = 0.0;
    // Frame rate of what is shown, over the last second.
    std::vector<double> frameTimes_;
    std::unique_ptr<FrameSink> sink_;
    std::unique_ptr<ShotList> shots_;
    bool sinkFailed_ = false;
};

void LiveRun::Begin(double t, const std::string& why) {
    if (next_) next_->Quit();  // a newer change wins over a start still on its way
    next_ = std::make_unique<LiveChild>();
    std::vector<std::string> args = base_;
    if (t > 0.0) args.insert(args.end(), {"--start", Seconds(t)});
    nextWhy_ = why;
    nextFrom_ = t;
    if (next_->Start(args) != 0) {
        std::fprintf(stderr, "live: cannot start the show\n");
        next_.reset();
        return;
    }
    if (paused_) next_->Pause();  // it shows its first frame, then holds still
    if (current_) current_->Pause();
}

// Passes on what a process says; the lines of one that failed are kept for the screen.
void LiveRun::Forward(LiveChild& child, bool failing) {
    for (std::string& line : child.TakeMessages()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        if (failing || line.find("rror") != std::string::npos) {
            errors_.push_back(std::move(line));
            if (errors_.size() > kShownErrorLines) errors_.erase(errors_.begin());
        }
    }
}

void LiveRun::TakeOver() {
    const double took = LiveSeconds() - next_->StartedAt();
    std::fprintf(stderr, "live: %s: showing from %s s (%.2f s to start)\n", nextWhy_.c_str(), Seconds(nextFrom_).c_str(),
                 took);
    if (current_) current_->Quit();
    current_ = std::move(next_);
    errors_.clear();
    ended_ = false;
}

void LiveRun::ShowFrame(const LiveFrame& frame) {
    last_ = frame;
    haveFrame_ = true;
    shownTime_ = frame.demoTime;
    const double now = LiveSeconds();
    frameTimes_.push_back(now);
    while (!frameTimes_.empty() && frameTimes_.front() < now - 1.0) frameTimes_.erase(frameTimes_.begin());
    if (shots_) shots_->Take(frame.demoTime, frame.width, frame.height, frame.pixels.data());
    if (sink_ && !sinkFailed_ && sink_->WriteFrame(frame.width, frame.height, frame.pixels.data()) != 0)
        sinkFailed_ = true;
}

void LiveRun::Poll() {
    if (next_) {
        Forward(*next_, true);
        int status = 0;
        if (next_->HasShown()) {
            errors_.clear();
            TakeOver();
        } else if (next_->Ended(&status)) {
            Forward(*next_, true);
            std::fprintf(stderr, "live: %s: the show could not start (status %d); the running one goes on\n",
                         nextWhy_.c_str(), status);
            if (errors_.empty()) errors_.push_back("the show could not start (status " + std::to_string(status) + ")");
            ++failures_;
            next_.reset();
            if (current_ && !paused_) current_->Resume();
        }
    }
    if (current_) {
        Forward(*current_, false);
        for (const LiveFrame& frame : current_->TakeFrames()) ShowFrame(frame);
        int status = 0;
        if (!ended_ && current_->Ended(&status)) {
            ended_ = true;
            std::fprintf(stderr, "live: the show ended at %s s (status %d)\n", Seconds(shownTime_).c_str(), status);
        }
    }
}

void LiveRun::HandleKey(int key) {
    switch (key) {
        case kKeySpace:
            paused_ = !paused_;
            // The running show holds still anyway while a new one starts.
            if (current_ && !next_) paused_ ? current_->Pause() : current_->Resume();
            if (next_) paused_ ? next_->Pause() : next_->Resume();
            break;
        case kKeyLeft: Seek(shownTime_ - 1.0, "one second back"); break;
        case kKeyRight: Seek(shownTime_ + 1.0, "one second on"); break;
        case kKeyPageUp: Seek(shownTime_ - 10.0, "ten seconds back"); break;
        case kKeyPageDown: Seek(shownTime_ + 10.0, "ten seconds on"); break;
        case kKeyHome: Seek(0.0, "the start"); break;
        case kKeyR: Begin(shownTime_, "reload"); break;
        case kKeyTab: overlay_ = !overlay_; break;
        default: break;
    }
}

LiveOverlay LiveRun::Overlay() const {
    LiveOverlay o;
    o.showState = overlay_;
    o.errors = errors_;
    char line[160];
    std::snprintf(line, sizeof line, "time %.2f s", static_cast<double>(last_.demoTime));
    o.state.push_back(line);
    if (last_.stream) std::snprintf(line, sizeof line, "music %.2f s (MP3)", static_cast<double>(last_.streamSeconds));
    else if (last_.order >= 0) std::snprintf(line, sizeof line, "music order %d row %d", last_.order, last_.row);
    else std::snprintf(line, sizeof line, "music -");
    o.state.push_back(line);
    std::snprintf(line, sizeof line, "%zu frames a second", frameTimes_.size());
    o.state.push_back(line);
    // "0:TUNEL,IMAGE_00 6:IMAGE_01" as one line a layer.
    std::string layers = last_.layers;
    size_t at = 0;
    while (at < layers.size() && layers != "-") {
        const size_t end = std::min(layers.find(' ', at), layers.size());
        std::string entry = layers.substr(at, end - at);
        std::replace(entry.begin(), entry.end(), ',', ' ');
        const size_t colon = entry.find(':');
        if (colon != std::string::npos) o.state.push_back("layer " + entry.substr(0, colon) + ": " + entry.substr(colon + 1));
        at = end + 1;
    }
    if (next_) o.status = nextWhy_ + ": starting at " + Seconds(nextFrom_) + " s";
    else if (paused_) o.status = "paused";
    else if (ended_) o.status = "the show has ended (Home plays it again)";
    return o;
}

int LiveRun::Run() {
    const StopSignalScope stopSignals;
    FolderWatch watch;
    if (watch.Start("data") != 0) std::fprintf(stderr, "live: cannot watch data/; R reloads by hand\n");
    LiveWindow window;
    if (!cl_.headless && window.Open("ZEP'01 Vurazodada (live)", cl_.width, cl_.height) != 0) return kExitFailure;
    if (CaptureKindOf(cl_.capture) == CaptureKind::kFrames) sink_ = MakePngFolderSink(cl_.capture);
    if (!cl_.shots.empty()) shots_ = std::make_unique<ShotList>(cl_.shots);

    Begin(cl_.start, "start");
    std::vector<std::string> changed;
    double lastChange = -1.0;
    bool open = true;
    while (open && StopSignal() == 0) {
        std::vector<int> keys;
        if (!cl_.headless) open = window.Pump(keys);
        for (int key : keys) {
            if (key == kKeyEscape) open = false;
            else HandleKey(key);
        }
        for (std::string& path : watch.Changes()) {
            if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(std::move(path));
            lastChange = LiveSeconds();
        }
        if (!changed.empty() && LiveSeconds() - lastChange >= kSettleSeconds) {
            Begin(shownTime_, ChangeName(changed));
            changed.clear();
        }
        Poll();
        if (cl_.headless) {
            // Headless runs end with the show, or at --until.
            if (cl_.until >= 0.0 && haveFrame_ && shownTime_ >= cl_.until) break;
            if (ended_ && !next_) break;
            if (!current_ && !next_) break;  // the first start failed
            usleep(2000);
        } else {
            window.Show(haveFrame_ ? last_.pixels.data() : nullptr, last_.width, last_.height, Overlay());
        }
    }
    if (next_) next_->Quit();
    int status = kExitShowEnded;
    if (current_) {
        current_->Quit();
        int childStatus = 0;
        // A show that failed while it ran fails the run (one stopped by us does not).
        if (ended_ && current_->Ended(&childStatus) && childStatus == kExitFailure) status = kExitFailure;
    } else {
        status = kExitFailure;  // nothing ever showed
    }
    if (sink_ && sink_->Finish() != 0) sinkFailed_ = true;
    if (sinkFailed_ || (shots_ && shots_->Failures() > 0)) status = kExitFailure;
    if (const int signal = StopSignal()) {
        std::fprintf(stderr, "zep01: stopped by %s\n", StopSignalName(signal));
        status = ExitStatusForSignal(signal);
    }
    return status;
}

}  // namespace

int RunLive(const CommandLine& cl) { return LiveRun(cl).Run(); }

}  // namespace zep
