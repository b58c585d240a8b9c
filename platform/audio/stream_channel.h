// An MP3 stream decoded from memory by mpg123, with exact (gapless) seeking.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_format.h"

struct mpg123_handle_struct;

namespace zep::audio {

// Decodes at the stream's own rate and channel count to signed 16-bit PCM. The bytes
// are not copied: the caller keeps them alive as long as the channel holds them.
class StreamChannel {
public:
    StreamChannel() = default;
    ~StreamChannel();
    StreamChannel(const StreamChannel&) = delete;
    StreamChannel& operator=(const StreamChannel&) = delete;

    // 0, or -1 when the bytes hold no decodable MPEG audio.
    int Load(const uint8_t* bytes, size_t size);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    const StreamFormat& Format() const { return format_; }

    // Decodes up to frames frames (interleaved, Format().channels per frame) into out;
    // returns the frames decoded, 0 at the end.
    size_t Decode(int16_t* out, size_t frames);

    // Seeks to a frame of the decoded stream (clamped to its length); 0 or -1.
    int SeekFrame(uint64_t frame);
    uint64_t FramePosition() const { return position_; }
    bool AtEnd() const { return ended_; }

    // Memory reader state for mpg123's callbacks.
    struct Source {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        size_t offset = 0;
    };

private:
    mpg123_handle_struct* handle_ = nullptr;
    Source source_;
    StreamFormat format_;
    uint64_t position_ = 0;
    bool ended_ = false;
};

}  // namespace zep::audio
