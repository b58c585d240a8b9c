// A frame sink that does its writing on a thread of its own, so that encoding (and the pipe
// to ffmpeg) runs while the next frames are drawn. Frames and sound reach the inner sink
// in the order they were given; a few frames wait at the most.
#pragma once
#include <memory>

#include "shell/frame_sink.h"

namespace zep {

std::unique_ptr<FrameSink> MakeQueuedSink(std::unique_ptr<FrameSink> inner, size_t maxFramesWaiting = 3);

}  // namespace zep
