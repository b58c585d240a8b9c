// A process drawing a live run, seen from the process that shows it: its frames, what it
// says on stderr, whether it has shown anything and how it ended.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/child_process.h"
#include "shell/live_frame.h"

namespace zep {

class LiveChild {
public:
    LiveChild() = default;
    ~LiveChild();
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    // Starts the program with argv (a --serve-frames run). 0 or -1.
    int Start(const std::vector<std::string>& argv);
    // The frames that came since the last call, oldest first (at most a few are kept).
    std::vector<LiveFrame> TakeFrames();
    bool HasShown() const;
    // The lines it wrote on stderr since the last call.
    std::vector<std::string> TakeMessages();
    // True once it has ended; *status is then its exit status (-1: killed).
    bool Ended(int* status);
    void Pause() { Send('p'); }
    void Resume() { Send('r'); }
    // Asks it to end and waits for it.
    void Quit();
    double StartedAt() const { return startedAt_; }

private:
    void Send(char command);
    void ReadFrames();
    void ReadMessages();

    ChildProcess process_;
    bool ended_ = false;
    double startedAt_ = 0.0;
    mutable std::mutex mutex_;
    std::deque<LiveFrame> frames_;
    std::vector<std::string> messages_;
    bool shown_ = false;
    bool outputEnded_ = false, errorsEnded_ = false;
    int status_ = -1;
    std::thread frameReader_, messageReader_;
};

// Seconds of a monotonic clock (for the times a live run reports).
double LiveSeconds();

}  // namespace zep
