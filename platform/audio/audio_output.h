// The real-time outputs a mixer can play through: the SDL device and a silent clock.
#pragma once
#include <memory>

namespace zep::audio {

class Mixer;

// A running sink that pulls from the mixer on its own thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Begins or holds pulling; opened outputs start held.
    virtual void Resume() = 0;
    virtual void Hold() = 0;
};

// Opens the default SDL audio device at 44100 Hz stereo 16-bit; null when none opens.
std::unique_ptr<AudioOutput> OpenDeviceOutput(Mixer& mixer);
// A thread that mixes and discards what the wall clock says has been played.
std::unique_ptr<AudioOutput> OpenSilentOutput(Mixer& mixer);

}  // namespace zep::audio
