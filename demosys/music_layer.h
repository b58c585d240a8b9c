// The music layer: one module and one MP3 stream played through the audio mixer, the
// per-row position callback and the stream position in seconds.
#pragma once
#include <atomic>
#include <cstdint>

#include "demosys/music_system.h"

namespace zep {

namespace audio {
class Mixer;
}

// `playing` is shared by module and stream: starting either sets it, and MusicStop or
// StreamStop clears it by stopping all output, whichever was playing.
class MusicLayer final : public MusicSystem {
public:
    explicit MusicLayer(audio::Mixer& mixer);
    ~MusicLayer() override;

    int MusicInit() override;
    int MusicFree() override;
    int MusicLoad(const uint8_t* bytes, uint32_t size) override;
    int MusicFreeModule() override;
    int MusicPlay(bool loop) override;
    int MusicPlayFrom(int order, int row, bool loop) override;
    int MusicPause() override;
    int MusicStop() override;
    int SetPositionReceiver(PositionReceiver* receiver) override;
    int StreamLoad(const uint8_t* bytes, uint32_t size) override;
    int StreamPlay() override;
    int StreamStop() override;
    int StreamSetPosition(float seconds) override;
    float StreamPosition() override;
    int StreamFree() override;
    MusicProgress Progress() override;

    // Sample rate x channels x bytes per sample of the loaded stream; 0 without one.
    uint32_t BytesPerSecond() const;
    bool Playing() const { return playing_; }
    audio::Mixer& Mixer() { return mixer_; }

    // Byte count StreamSetPosition seeks to: bytes per second x seconds truncated toward
    // zero, clamped to 0 ... 0xFFFFFFFF (negative and NaN give 0).
    static uint32_t SecondsToBytes(uint32_t bytesPerSecond, float seconds);

private:
    static void PositionCallback(uint32_t data, void* user);

    audio::Mixer& mixer_;
    uint32_t moduleHandle_ = 0;
    uint32_t syncHandle_ = 0;
    uint32_t streamHandle_ = 0;
    std::atomic<PositionReceiver*> receiver_{nullptr};
    bool playing_ = false;
};

// The program's music layer, over the process-wide mixer. The shell installs it with
// SetMusicSystem(&GlobalMusicLayer()); select the mixer's output before MusicInit.
MusicLayer& GlobalMusicLayer();

}  // namespace zep
