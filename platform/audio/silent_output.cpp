// A silent real-time output: mixes and discards as the wall clock advances.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"

namespace zep::audio {

namespace {

// A worker thread stands in for a sound device: it sleeps in short steps, works out from the
// steady clock how many frames should have played by now, and has the mixer produce that many into
// a buffer nobody hears. Resume and Hold only flip shared state under the mutex, and the thread
// picks the change up on its next round. The mutex is released while mixing, so a block already
// begun may still finish after Hold returns.
class SilentOutput final : public AudioOutput {
public:
    explicit SilentOutput(Mixer& mixer) : mixer_(mixer), thread_([this] { Run(); }) {}
    ~SilentOutput() override {
        {
            // Setting the flag under the lock keeps the thread from missing it between testing its
            // wait condition and going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Resume() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second Resume while running must not move the origin. On a real start both origin_ and
        // played_ restart together, since an old played_ above the new due would make the unsigned
        // difference wrap.
        if (!running_) {
            running_ = true;
            origin_ = Clock::now();
            played_ = 0;
        }
        wake_.notify_all();
    }
    void Hold() override {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    void Run() {
        std::vector<int16_t> buffer;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!running_) {
                wake_.wait(lock, [this] { return quit_ || running_; });
                continue;
            }
            // Frames due since the output was resumed, counted from the clock so the
            // mixed position never drifts from real time.
            const double elapsed = std::chrono::duration<double>(Clock::now() - origin_).count();
            // Truncation loses nothing over time, because due is a total since origin_. At a rate
            // of 48000, 5 ms gives due 240; at 11 ms due is 528, so 288 more frames are mixed.
            const uint64_t due = static_cast<uint64_t>(elapsed * kMixRate);
            const size_t frames = static_cast<size_t>(due - played_);
            played_ = due;
            lock.unlock();
            if (frames) {
                buffer.resize(frames * kMixChannels);
                mixer_.MixInto(buffer.data(), frames);
            }
            lock.lock();
            // Only quitting cuts this pause short; a Hold is noticed when the 5 ms are over.
            wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return quit_; });
        }
    }

    Mixer& mixer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool running_ = false;
    Clock::time_point origin_{};
    uint64_t played_ = 0;
    std::thread thread_;  // last: starts after the members above exist
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSilentOutput(Mixer& mixer) { return std::make_unique<SilentOutput>(mixer); }

}  // namespace zep::audio
