// Frames on their way from the device to a capture sink: each frame's read-back is started
// when it is drawn and finished a few frames later, so that reading, encoding and drawing
// overlap. Every frame still reaches the sink, in order, each picture followed by the sound
// of its interval; a frame that was not drawn repeats the picture before it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gfx/device.h"
#include "shell/frame_sink.h"

namespace zep {

class FramePipeline {
public:
    explicit FramePipeline(size_t framesBehind = 2) : behind_(framesBehind) {}

    // After a frame: `started` when its read-back was started, else it repeats the last
    // picture; `sound`: the frame's interleaved stereo samples. Writes the frames that are
    // due. 0 or -1 (the sink failed).
    int Push(gfx::Device& device, FrameSink& sink, bool started, const std::vector<int16_t>& sound);
    // Writes every frame still on its way. 0 or -1.
    int Drain(gfx::Device& device, FrameSink& sink);
    bool Empty() const { return frames_.empty(); }

private:
    int WriteOldest(gfx::Device& device, FrameSink& sink);

    size_t behind_;
    struct Frame {
        bool started;  // a read was started for it, else it repeats the last picture
        std::vector<int16_t> sound;
    };
    std::deque<Frame> frames_;  // oldest first
    size_t started_ = 0;       // started reads among them
    gfx::ReadbackImage last_;
};

}  // namespace zep
