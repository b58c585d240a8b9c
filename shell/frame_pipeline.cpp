// The capture pipeline: reads finished a few frames behind, frames written in order.
#include "shell/frame_pipeline.h"

namespace zep {

int FramePipeline::Push(gfx::Device& device, FrameSink& sink, bool started, const std::vector<int16_t>& sound) {
    frames_.push_back({started, sound});
    if (started) ++started_;
    while (!frames_.empty() && (started_ > behind_ || !frames_.front().started))
        if (WriteOldest(device, sink) != 0) return -1;
    return 0;
}

int FramePipeline::Drain(gfx::Device& device, FrameSink& sink) {
    int result = 0;
    while (!frames_.empty())
        if (WriteOldest(device, sink) != 0) result = -1;
    return result;
}

int FramePipeline::WriteOldest(gfx::Device& device, FrameSink& sink) {
    Frame f = std::move(frames_.front());
    frames_.pop_front();
    if (f.started) {
        --started_;
        // A read the device dropped (a reset) leaves the last picture in its place.
        gfx::ReadbackImage image;
        if (gfx::Succeeded(device.FinishReadBack(&image)) && !image.pixels.empty()) last_ = std::move(image);
    }
    if (!last_.pixels.empty() && sink.WriteFrame(last_.width, last_.height, last_.pixels.data()) != 0) return -1;
    return sink.WriteAudio(f.sound.data(), f.sound.size() / 2);
}

}  // namespace zep
