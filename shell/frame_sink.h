// Where a capture run sends its frames and its sound: a PNG folder or a video via ffmpeg.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <string>

namespace zep {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // One frame of width x height ARGB pixels, rows top first. 0 or -1.
    virtual int WriteFrame(uint32_t width, uint32_t height, const uint32_t* argb) = 0;
    // Interleaved stereo 16-bit samples at 44100 Hz belonging to the frames so far.
    virtual int WriteAudio(const int16_t* samples, size_t frames) = 0;
    // Finishes the output. 0 or -1 (after a message on stderr).
    virtual int Finish() = 0;
    virtual uint64_t FramesWritten() const = 0;
    // The number of the next frame in the whole show (frame files are named by it).
    virtual void NumberFrom(uint64_t) {}
};

// frame00000.png, frame00001.png, ... in the folder (made if missing), numbered from
// NumberFrom; sound is dropped.
std::unique_ptr<FrameSink> MakePngFolderSink(const std::string& folder);
// A video with the music, by the ffmpeg program: .mp4 and .mkv as H.264 with AAC,
// .webm as VP9 with Opus.
std::unique_ptr<FrameSink> MakeVideoSink(const std::string& out, int fps);

// Writes a canonical 44-byte-header WAV of 44100 Hz stereo 16-bit samples. 0 or -1.
int WriteWavHeader(std::FILE* file, uint32_t sampleFrames);

}  // namespace zep
