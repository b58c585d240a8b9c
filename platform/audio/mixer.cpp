// The audio mixer: channel state, mixing and the choice of output.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_output.h"

namespace zep::audio {

// Mixes one module and one stream into 16-bit stereo for an output that pulls frames. Init opens
// the output, a load returns a handle, the play calls mark a channel as playing, and nothing
// sounds until Start sets the running state. MixInto and MixOffline both reach MixLocked, which
// adds the channels in a 32-bit accumulator and clamps the sum. Control calls and mixing share one
// mutex, and the methods ending in Locked expect it to be held already. Handles come from one
// counter that Free does not reset, so those from before a reopening stay stale.
Mixer::Mixer() = default;

Mixer::~Mixer() { Free(); }

void Mixer::SelectOutput(OutputKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    selected_ = kind;
}

int Mixer::Init() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (output_ || offlineOpen_) return -1;
    // Set before the lock is released, so a pull that arrives while the output is still opening
    // finds a stopped mixer and gets silence.
    state_ = State::Stopped;
    const OutputKind kind = selected_;
    lock.unlock();  // outputs may start pulling as soon as they exist

    std::unique_ptr<AudioOutput> output;
    OutputKind active = kind;
    if (kind == OutputKind::Device) {
        output = OpenDeviceOutput(*this);
        if (!output) {
            std::fprintf(stderr, "zep01: no audio device could be opened; playing silently\n");
            active = OutputKind::Silent;
        }
    }
    if (active == OutputKind::Silent) output = OpenSilentOutput(*this);

    lock.lock();
    active_ = active;
    if (active == OutputKind::Offline) {
        // Offline has no output object; this flag alone makes IsOpen true and lets MixOffline mix.
        offlineOpen_ = true;
        return 0;
    }
    if (!output) return -1;
    output_ = std::move(output);
    lock.unlock();
    // Outputs always pull; the mixer's own state decides between sound and silence,
    // so no control call ever has to wait for the output's thread.
    output_->Resume();
    return 0;
}

int Mixer::Free() {
    std::unique_ptr<AudioOutput> output;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Moving the pointer out makes IsOpen false at once while the output itself lives on until
        // the reset below. Destroying it under the lock could deadlock: closing waits for the
        // mixing callback, and that callback waits for mutex_ in MixInto.
        output = std::move(output_);
        offlineOpen_ = false;
        state_ = State::Stopped;
    }
    output.reset();  // joins the output's thread outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    module_.Unload();
    moduleHandle_ = syncHandle_ = 0;
    syncCallback_ = nullptr;
    syncUser_ = nullptr;
    modulePlaying_ = false;
    stream_.Unload();
    streamHandle_ = 0;
    streamPlaying_ = false;
    streamPositionFrames_ = 0;
    streamSeekPending_ = false;
    held_ = false;
    return 0;
}

int Mixer::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpen()) return -1;
    state_ = State::Running;
    return 0;
}

int Mixer::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpen()) return -1;
    // Only a running mixer becomes paused; on a stopped one the call returns 0 and changes
    // nothing.
    if (state_ == State::Running) state_ = State::Paused;
    return 0;
}

int Mixer::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpen()) return -1;
    state_ = State::Stopped;
    // With both flags cleared, a later Start alone gives silence until ModulePlay or StreamPlay
    // sets one again.
    modulePlaying_ = false;
    streamPlaying_ = false;
    return 0;
}

uint32_t Mixer::ModuleLoad(const uint8_t* bytes, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpen()) return 0;
    // The old handle and callback are dropped before the load is tried. Load unloads the previous
    // module first, so after a failure nothing is loaded and moduleHandle_ stays 0.
    modulePlaying_ = false;
    syncHandle_ = 0;
    syncCallback_ = nullptr;
    moduleHandle_ = 0;
    module_.SetRowCallback(nullptr, nullptr);
    if (module_.Load(bytes, size) != 0) return 0;
    moduleHandle_ = nextHandle_++;
    return moduleHandle_;
}

int Mixer::ModuleFree(uint32_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (module == 0 || module != moduleHandle_) return -1;
    module_.Unload();
    moduleHandle_ = syncHandle_ = 0;
    syncCallback_ = nullptr;
    modulePlaying_ = false;
    return 0;
}

int Mixer::ModulePlay(uint32_t module, uint32_t position, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (module == 0 || module != moduleHandle_) return -1;
    // The packed word 0x00100003 means order 3, row 16. SetPosition checks the place before it
    // moves anything, so a refused position leaves a module that is already playing undisturbed.
    if (module_.SetPosition(PositionOrder(position), PositionRow(position), loop) != 0) return -1;
    modulePlaying_ = true;
    return 0;
}

int Mixer::ModuleOrderCount(uint32_t module) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (module == 0 || module != moduleHandle_) return -1;
    return module_.NumOrders();
}

uint32_t Mixer::ModuleSetSync(uint32_t module, RowCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (module == 0 || module != moduleHandle_ || !callback) return 0;
    syncCallback_ = callback;
    syncUser_ = user;
    // The module holds one callback, so a second call replaces the first and the earlier sync
    // handle is no longer accepted.
    module_.SetRowCallback(callback, user);
    syncHandle_ = nextHandle_++;
    return syncHandle_;
}

int Mixer::ModuleRemoveSync(uint32_t module, uint32_t sync) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (module == 0 || module != moduleHandle_ || sync == 0 || sync != syncHandle_) return -1;
    module_.SetRowCallback(nullptr, nullptr);
    syncCallback_ = nullptr;
    syncUser_ = nullptr;
    syncHandle_ = 0;
    return 0;
}

uint32_t Mixer::StreamLoad(const uint8_t* bytes, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpen()) return 0;
    streamPlaying_ = false;
    streamHandle_ = 0;
    streamPositionFrames_ = 0;
    // Clearing this flag and the phase keeps the interpolator from blending the previous stream's
    // last frames into the new one.
    streamPrimed_ = false;
    streamSeekPending_ = false;
    streamPhase_ = 0.0;
    if (stream_.Load(bytes, size) != 0) return 0;
    streamHandle_ = nextHandle_++;
    return streamHandle_;
}

int Mixer::StreamFree(uint32_t stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream == 0 || stream != streamHandle_) return -1;
    stream_.Unload();
    streamHandle_ = 0;
    streamPlaying_ = false;
    streamPositionFrames_ = 0;
    streamSeekPending_ = false;
    return 0;
}

int Mixer::StreamPlay(uint32_t stream, bool flush) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream == 0 || stream != streamHandle_) return -1;
    if (flush) {
        // The seek comes before any state change, so if it fails the position and the playing flag
        // stay as they were.
        if (stream_.SeekFrame(0) != 0) return -1;
        streamSeekPending_ = false;
        streamPrimed_ = false;
        streamPhase_ = 0.0;
        streamPositionFrames_ = 0;
    }
    streamPlaying_ = true;
    return 0;
}

int Mixer::StreamGetFormat(uint32_t stream, StreamFormat* format) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream == 0 || stream != streamHandle_ || !format) return -1;
    *format = stream_.Format();
    return 0;
}

int Mixer::StreamSetPosition(uint32_t stream, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream == 0 || stream != streamHandle_) return -1;
    // Bytes are counted at the stream's own rate, not the mix rate. In stereo a frame is 4 bytes,
    // so byte 10 gives frame 2.
    const uint64_t frame = bytes / static_cast<uint64_t>(stream_.Format().BytesPerFrame());
    if (stream_.SeekFrame(frame) != 0) return -1;
    streamSeekPending_ = false;
    streamPrimed_ = false;
    streamPhase_ = 0.0;
    // Read back from the decoder instead of taken from frame, because the seek clamps a request
    // beyond the end.
    streamPositionFrames_ = stream_.FramePosition();
    return 0;
}

uint64_t Mixer::StreamGetPosition(uint32_t stream) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stream == 0 || stream != streamHandle_) return 0;
    return streamPositionFrames_.load() * static_cast<uint64_t>(stream_.Format().BytesPerFrame());
}

size_t Mixer::MixOffline(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!offlineOpen_) {
        std::memset(out, 0, frames * kMixFrameBytes);
        return 0;
    }
    // held_ is not consulted here; holding affects only outputs that pull through MixInto.
    MixLocked(out, frames);
    return frames;
}

void Mixer::MixInto(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_) {
        std::memset(out, 0, frames * kMixFrameBytes);
        return;
    }
    MixLocked(out, frames);
}

void Mixer::HoldOutput(bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
}

size_t Mixer::SkipOffline(size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpen()) return 0;
    // The same test as in MixLocked: a mixer that would have produced silence moves no channel,
    // yet the frames still count as skipped.
    if (state_ != State::Running || (!modulePlaying_ && !streamPlaying_)) return frames;
    if (modulePlaying_) {
        module_.Skip(frames);
        if (module_.Ended()) modulePlaying_ = false;
    }
    if (streamPlaying_) SkipStreamLocked(frames);
    return frames;
}

void Mixer::SkipStreamLocked(size_t frames) {
    const StreamFormat& format = stream_.Format();
    if (format.sampleRate != kMixRate) {
        // Interpolated streams keep their decoder state: they are mixed and dropped.
        accumulator_.assign(frames * kMixChannels, 0);
        MixStreamLocked(accumulator_.data(), frames);
        return;
    }
    // As a decode of frames would: the position moves on, and a decode that comes short
    // at the end stops the stream there.
    const uint64_t position = streamPositionFrames_.load();
    // Landing exactly on the end does not stop the stream. With length 1000 and position 900,
    // skipping 100 gives 1000 and keeps playing, while skipping 101 gives 1000 and stops.
    if (position + frames > format.lengthFrames) {
        streamPositionFrames_ = format.lengthFrames;
        streamPlaying_ = false;
    } else {
        streamPositionFrames_ = position + frames;
    }
    // The decoder stays behind until MixStreamLocked seeks, so several skips in a row cost a
    // single seek.
    streamSeekPending_ = true;
}

void Mixer::MixLocked(int16_t* out, size_t frames) {
    const size_t samples = frames * kMixChannels;
    if (state_ != State::Running || (!modulePlaying_ && !streamPlaying_)) {
        std::memset(out, 0, samples * sizeof(int16_t));
        return;
    }
    accumulator_.assign(samples, 0);
    if (modulePlaying_) {
        // scratch_ takes the module's samples alone, and they must be added to the accumulator
        // before MixStreamLocked reuses the buffer. A short render adds just the frames it got.
        scratch_.assign(samples, 0);
        const size_t got = module_.Render(scratch_.data(), frames);
        for (size_t i = 0; i < got * kMixChannels; ++i) accumulator_[i] += scratch_[i];
        if (module_.Ended()) modulePlaying_ = false;
    }
    if (streamPlaying_) MixStreamLocked(accumulator_.data(), frames);
    // Two loud channels can exceed 16 bits: 30000 + 10000 gives 40000, which is limited to 32767
    // where a plain cast would wrap to a negative sample.
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(accumulator_[i], -32768, 32767));
}

// Adds the stream to what acc already holds, two values per frame. When the stream ends early the
// remaining frames are left untouched, so the module is still heard there.
void Mixer::MixStreamLocked(int32_t* acc, size_t frames) {
    const StreamFormat& format = stream_.Format();
    const int channels = format.channels;
    if (format.sampleRate == kMixRate) {
        if (streamSeekPending_) {
            streamSeekPending_ = false;
            if (stream_.SeekFrame(streamPositionFrames_.load()) != 0) {
                streamPlaying_ = false;
                return;
            }
        }
        // The common case: same rate, copy (mono to both sides).
        scratch_.resize(frames * channels);
        const size_t got = stream_.Decode(scratch_.data(), frames);
        for (size_t f = 0; f < got; ++f) {
            const int16_t l = scratch_[f * channels];
            // For mono, channels - 1 is 0 and both sides read the same sample; for stereo it picks
            // the second of the pair.
            const int16_t r = scratch_[f * channels + channels - 1];
            acc[f * 2] += l;
            acc[f * 2 + 1] += r;
        }
        streamPositionFrames_ = stream_.FramePosition();
        // Only a short decode marks the end, so a stream whose last frame exactly fills the buffer
        // stops on the following call.
        if (got < frames) streamPlaying_ = false;
        return;
    }
    // Other rates: linear interpolation between consecutive stream frames. The
    // position counts the stream frames consumed so far.
    const double step = static_cast<double>(format.sampleRate) / kMixRate;
    int16_t frame[2];
    // Overwrites streamNext_ with one decoded frame, so the loop below copies the old value to
    // streamPrev_ before calling it.
    auto next = [&]() -> bool {
        if (stream_.Decode(frame, 1) != 1) return false;
        streamNext_[0] = frame[0];
        streamNext_[1] = frame[channels - 1];
        return true;
    };
    if (!streamPrimed_) {
        if (!next()) {
            streamPlaying_ = false;
            return;
        }
        streamPrev_[0] = streamNext_[0];
        streamPrev_[1] = streamNext_[1];
        // A stream of a single frame is still played, interpolated towards zero.
        if (!next()) streamNext_[0] = streamNext_[1] = 0;
        streamPrimed_ = true;
        streamPhase_ = 0.0;
    }
    for (size_t f = 0; f < frames; ++f) {
        const double t = streamPhase_;
        acc[f * 2] += static_cast<int32_t>(std::lround(streamPrev_[0] + (streamNext_[0] - streamPrev_[0]) * t));
        acc[f * 2 + 1] += static_cast<int32_t>(std::lround(streamPrev_[1] + (streamNext_[1] - streamPrev_[1]) * t));
        streamPhase_ += step;
        // At 22050 Hz step is 0.5, so frames 100 and 200 give 100, then 150, before another frame
        // is read. At 88200 Hz step is 2 and each output frame consumes two, hence a loop and not
        // a single test. The leftover phase is kept for the next call, so buffers join without a
        // jump.
        while (streamPhase_ >= 1.0) {
            streamPhase_ -= 1.0;
            streamPrev_[0] = streamNext_[0];
            streamPrev_[1] = streamNext_[1];
            if (!next()) {
                streamPositionFrames_ = format.lengthFrames;
                streamPlaying_ = false;
                return;
            }
        }
    }
    // The decoder has read the two frames being interpolated between.
    const uint64_t decoded = stream_.FramePosition();
    // streamPrev_ lies two behind the decoder's count: just after priming, 2 - 2 gives 0. The test
    // keeps a smaller count from wrapping around as unsigned.
    streamPositionFrames_ = decoded >= 2 ? decoded - 2 : 0;
}

// Both ends are rounded down from the running total, so remainders even out. At 24 fps a video
// frame lasts 1837.5 mix frames: index 0 gets 1837 and index 1 gets 1838, together 3675. An fps of
// 0 returns 0 instead of dividing by it.
size_t FramesForVideoFrame(uint64_t index, unsigned fps) {
    if (fps == 0) return 0;
    const uint64_t begin = index * kMixRate / fps;
    const uint64_t end = (index + 1) * kMixRate / fps;
    return static_cast<size_t>(end - begin);
}

// The local static is built on the first call, even when threads race for it, and destroyed at
// normal program exit, where the destructor's Free closes an output still open.
Mixer& GlobalMixer() {
    static Mixer mixer;
    return mixer;
}

}  // namespace zep::audio
