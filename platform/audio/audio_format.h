// The mixer's fixed output format and the description of a decoded stream.
#pragma once
#include <cstdint>

namespace zep::audio {

constexpr int kMixRate = 44100;     // frames per second of everything the mixer outputs
constexpr int kMixChannels = 2;     // interleaved left, right
constexpr int kMixFrameBytes = 4;   // two signed 16-bit samples

// Flags of a stream's decoded format, as the music layer reads them.
constexpr uint32_t kStreamFlag8Bits = 1;
constexpr uint32_t kStreamFlagMono = 2;

struct StreamFormat {
    int sampleRate = 0;      // Hz of the decoded stream
    int channels = 0;        // 1 or 2
    int bitsPerSample = 16;  // decoded PCM is always signed 16-bit
    uint64_t lengthFrames = 0;
    uint32_t flags = 0;      // kStreamFlagMono when mono
    int BytesPerFrame() const { return channels * bitsPerSample / 8; }
};

// Module position word: order in the low 16 bits, row in the high 16 bits.
constexpr uint32_t PackPosition(int order, int row) {
    return (static_cast<uint32_t>(order) & 0xFFFFu) | (static_cast<uint32_t>(row) << 16);
}
constexpr int PositionOrder(uint32_t position) { return static_cast<int>(position & 0xFFFFu); }
constexpr int PositionRow(uint32_t position) { return static_cast<int>(position >> 16); }

}  // namespace zep::audio
