// The SDL audio device as the mixer's output.
#include <SDL.h>

#include "platform/audio/audio_format.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/mixer.h"

namespace zep::audio {

namespace {

// SDL's audio thread calls Pull for each buffer it needs, and Pull has the mixer fill it.
// OpenDeviceOutput starts SDL's audio subsystem and opens the default device, which SDL leaves
// paused until Resume. The returned object owns both and releases them in its destructor, the
// device first. SDL keeps the mixer's address, so the mixer must outlive the output.
class DeviceOutput final : public AudioOutput {
public:
    DeviceOutput(SDL_AudioDeviceID device) : device_(device) {}
    ~DeviceOutput() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void Resume() override { SDL_PauseAudioDevice(device_, 0); }
    void Hold() override { SDL_PauseAudioDevice(device_, 1); }

private:
    SDL_AudioDeviceID device_;
};

void Pull(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    // len counts bytes: a buffer of 1024 frames arrives as 4096, and dividing by 4 gives MixInto
    // its 1024.
    mixer->MixInto(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / kMixFrameBytes);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenDeviceOutput(Mixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = Pull;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<DeviceOutput>(device);
}

}  // namespace zep::audio
