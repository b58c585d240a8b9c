// A tracker module (MOD, XM, S3M, IT and everything libopenmpt plays) decoded from memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct openmpt_module;

namespace zep::audio {

// Called once per new row with the packed position (see PackPosition).
using RowCallback = void (*)(uint32_t position, void* user);

// Decodes one module at the mixer's rate, reporting every row it reaches in playing
// order. Not thread-safe on its own; the mixer serialises access.
class ModuleChannel {
public:
    ModuleChannel() = default;
    ~ModuleChannel();
    ModuleChannel(const ModuleChannel&) = delete;
    ModuleChannel& operator=(const ModuleChannel&) = delete;

    // Loads from bytes (copied by the decoder). 0, or -1 when the bytes are no module.
    int Load(const uint8_t* bytes, size_t size);
    void Unload();
    bool Loaded() const { return module_ != nullptr; }

    // Positions the module at (order, row) and sets looping; -1 when nothing is loaded
    // or the position lies outside the order list or the pattern.
    int SetPosition(int order, int row, bool loop);

    void SetRowCallback(RowCallback callback, void* user);

    // Renders up to frames interleaved stereo frames at kMixRate into out, calling the
    // row callback as rows start. Returns the frames rendered; fewer than asked only at
    // the song's end (not looping).
    size_t Render(int16_t* out, size_t frames);
    // Plays frames as Render does (the same rows at the same frames, the same end) but
    // keeps no sound: mono at the cheapest interpolation. Runs to a start time use it.
    size_t Skip(size_t frames);

    bool Ended() const { return ended_; }
    int NumOrders() const;

private:
    // Render's loop; without out, each slice is rendered cheaply into a scratch buffer.
    size_t Play(int16_t* out, size_t frames);
    void UseCheapFilter(bool cheap);

    openmpt_module* module_ = nullptr;
    RowCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    int32_t lastOrder_ = -1;
    int32_t lastRow_ = -1;
    bool ended_ = false;
    bool cheapFilter_ = false;
    int32_t filterLength_ = 0;  // the filter to go back to after skipping
};

}  // namespace zep::audio
