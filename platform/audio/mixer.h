// The one audio mixer: a module channel and an MP3 stream channel mixed to 44100 Hz
// stereo 16-bit, played through an SDL device, a silent real-time output or pulled
// offline by the caller.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/module_channel.h"
#include "platform/audio/stream_channel.h"

namespace zep::audio {

enum class OutputKind {
    Device,   // the SDL audio device; falls back to Silent when none opens
    Silent,   // no sound; a thread mixes and discards in real time so positions advance
    Offline,  // nothing runs by itself: the caller pulls frames with MixOffline
};

class AudioOutput;

// Handles are nonzero; 0 means none or failure. The mixer holds at most one module and
// one stream: loading another frees the previous one. A handle that is not the current
// one is refused.
//
// Output state: Start runs the output, Pause holds it (channels keep their places), Stop
// halts it and stops both channels (a stopped stream resumes where it was when played
// again; a module is restarted by ModulePlay).
//
// Every call may come from the main thread while the output mixes on its own thread;
// the row callback runs on the mixing thread (for Offline: inside MixOffline) with the
// mixer locked, so it must not call back into the mixer.
class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Chooses the output Init opens (Device unless told otherwise). Takes effect at the
    // next Init.
    void SelectOutput(OutputKind kind);
    OutputKind SelectedOutput() const { return selected_; }

    // Opens the output, initially stopped. -1 when already open. A Device that cannot be
    // opened falls back to Silent with one warning line on stderr.
    int Init();
    // Frees both channels and closes the output. 0.
    int Free();
    bool IsOpen() const { return output_ != nullptr || offlineOpen_; }
    // The output actually running (Silent after a fallback).
    OutputKind ActiveOutput() const { return active_; }

    int Start();
    int Pause();
    int Stop();
    bool Running() const { return state_.load() == State::Running; }

    // Module channel.
    uint32_t ModuleLoad(const uint8_t* bytes, size_t size);
    int ModuleFree(uint32_t module);
    // Plays from the packed position (PackPosition(order, row)); 0 or -1.
    int ModulePlay(uint32_t module, uint32_t position, bool loop);
    // Installs the row callback; returns a nonzero sync handle, 0 on failure.
    uint32_t ModuleSetSync(uint32_t module, RowCallback callback, void* user);
    int ModuleRemoveSync(uint32_t module, uint32_t sync);
    // Orders in the module's order list; -1 for a stale handle.
    int ModuleOrderCount(uint32_t module) const;
    // Playing, and not yet stopped or at the song's end.
    bool ModulePlaying() const { return modulePlaying_.load(); }

    // Stream channel. The bytes stay owned by the caller and must outlive the stream.
    uint32_t StreamLoad(const uint8_t* bytes, size_t size);
    int StreamFree(uint32_t stream);
    // Plays the stream; flush restarts it from its beginning. 0 or -1.
    int StreamPlay(uint32_t stream, bool flush);
    // Format of the stream; -1 for a stale handle.
    int StreamGetFormat(uint32_t stream, StreamFormat* format) const;
    // Byte positions of the decoded 16-bit PCM. Seeking aligns down to a whole frame and
    // clamps to the stream's length.
    int StreamSetPosition(uint32_t stream, uint64_t bytes);
    uint64_t StreamGetPosition(uint32_t stream) const;
    // Playing, and not yet stopped or at the stream's end.
    bool StreamPlaying() const { return streamPlaying_.load(); }

    // Offline output: mixes exactly frames stereo frames into out (2 * frames samples)
    // and returns frames; silence while the output is not running. These are the
    // samples to write as a capture's soundtrack (see FramesForVideoFrame). With another
    // output open it only fills silence and returns 0.
    size_t MixOffline(int16_t* out, size_t frames);

    // Runs to a start time: advances both channels by frames exactly as MixOffline
    // would (the same rows reported at the same frames, the same stream position and
    // end) without making sound. The module is played cheaply; the stream only counts
    // its frames and is seeked to its position, exactly, before it is decoded again.
    // Works with every output; returns frames (0 when no output is open).
    size_t SkipOffline(size_t frames);
    // While held, real-time outputs get silence and the channels stay where they are,
    // so that a run can skip ahead with SkipOffline before the sound starts.
    void HoldOutput(bool held);

    // Called by outputs: mixes frames into out (silence when not running or held).
    void MixInto(int16_t* out, size_t frames);

private:
    enum class State { Stopped, Running, Paused };
    void MixLocked(int16_t* out, size_t frames);
    void MixStreamLocked(int32_t* acc, size_t frames);
    void SkipStreamLocked(size_t frames);

    mutable std::mutex mutex_;
    OutputKind selected_ = OutputKind::Device;
    OutputKind active_ = OutputKind::Device;
    std::unique_ptr<AudioOutput> output_;
    bool offlineOpen_ = false;
    std::atomic<State> state_{State::Stopped};
    bool held_ = false;

    ModuleChannel module_;
    uint32_t moduleHandle_ = 0;
    uint32_t syncHandle_ = 0;
    RowCallback syncCallback_ = nullptr;
    void* syncUser_ = nullptr;
    std::atomic<bool> modulePlaying_{false};

    StreamChannel stream_;
    uint32_t streamHandle_ = 0;
    std::atomic<bool> streamPlaying_{false};
    std::atomic<uint64_t> streamPositionFrames_{0};
    // Resampling state for streams whose rate is not the mix rate.
    double streamPhase_ = 0.0;
    int16_t streamPrev_[2] = {0, 0};
    int16_t streamNext_[2] = {0, 0};
    bool streamPrimed_ = false;
    // Skipping moved the position without decoding: seek before the next decode.
    bool streamSeekPending_ = false;

    uint32_t nextHandle_ = 1;
    std::vector<int16_t> scratch_;
    std::vector<int32_t> accumulator_;
};

// Number of mix frames that belong to video frame index (0-based) at fps: the frames
// from floor(index * rate / fps) to floor((index + 1) * rate / fps), so that pulling
// them frame after frame never drifts from the video.
size_t FramesForVideoFrame(uint64_t index, unsigned fps);

// The process-wide mixer the music layer plays through.
Mixer& GlobalMixer();

}  // namespace zep::audio
