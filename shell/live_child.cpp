// A drawing process: spawned with pipes on stdin, stdout and stderr, read by two threads.
#include "shell/live_child.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace zep {

namespace {
// Frames the shower has not taken yet; older ones are dropped (a window shows the last).
constexpr size_t kKeptFrames = 8;
}  // namespace

double LiveSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

LiveChild::~LiveChild() { Quit(); }

int LiveChild::Start(const std::vector<std::string>& argv) {
    if (process_.Running() || ended_) return -1;
    if (process_.Start(argv, true, true, true) != 0) return -1;
    startedAt_ = LiveSeconds();
    frameReader_ = std::thread([this] { ReadFrames(); });
    messageReader_ = std::thread([this] { ReadMessages(); });
    return 0;
}

void LiveChild::ReadFrames() {
    for (;;) {
        LiveFrame frame;
        if (!ReadLiveFrame(process_.OutputFd(), frame)) break;
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(frame));
        if (frames_.size() > kKeptFrames) frames_.pop_front();
        shown_ = true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    outputEnded_ = true;
}

void LiveChild::ReadMessages() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(process_.ErrorFd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty()) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(std::move(line));
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending.empty()) messages_.push_back(pending);
    errorsEnded_ = true;
}

std::vector<LiveFrame> LiveChild::TakeFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LiveFrame> taken(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
    frames_.clear();
    return taken;
}

bool LiveChild::HasShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

std::vector<std::string> LiveChild::TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

bool LiveChild::Ended(int* status) {
    if (!ended_) {
        {
            // Its output is read to the end first, so that no frame or message is lost.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!outputEnded_ || !errorsEnded_) return false;
        }
        if (!process_.TryWait(&status_)) return false;
        ended_ = true;
        frameReader_.join();
        messageReader_.join();
        process_.Wait();  // closes the pipes
    }
    if (status) *status = status_;
    return true;
}

void LiveChild::Send(char command) {
    const char line[2] = {command, '\n'};
    process_.Write(line, sizeof line);
}

void LiveChild::Quit() {
    if (!process_.Running() && !frameReader_.joinable()) return;
    // A stop signal ends it between two frames, even on its way to the start time; one
    // that does not end in a few seconds is killed.
    Send('q');
    process_.Signal(SIGTERM);
    for (int i = 0; i < 400 && !Ended(nullptr); ++i) usleep(10000);
    if (!ended_) {
        process_.Signal(SIGKILL);
        while (!Ended(nullptr)) usleep(10000);
    }
}

}  // namespace zep

