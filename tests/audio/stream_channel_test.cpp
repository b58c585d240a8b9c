// MP3 decoding from memory: formats, exact length, exact seeking and bad input.
#include <gtest/gtest.h>

#include <cstdlib>

#include <random>
#include <vector>

#include "platform/audio/stream_channel.h"
#include "tests/audio/fixture_files.h"

namespace zep::audio {
namespace {

struct StreamCase {
    const char* file;
    int rate;
    int channels;
    uint64_t frames;  // three seconds of the source
};

const StreamCase kStreams[] = {
    {"cbr44_stereo.mp3", 44100, 2, 132300},
    {"vbr48_stereo.mp3", 48000, 2, 144000},
    {"cbr22_mono.mp3", 22050, 1, 66150},
    {"id3v2_44_stereo.mp3", 44100, 2, 132300},
};

std::vector<int16_t> DecodeAll(StreamChannel& channel) {
    std::vector<int16_t> all;
    std::vector<int16_t> buffer(4096 * 2);
    for (;;) {
        const size_t got = channel.Decode(buffer.data(), 4096);
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<long>(got) * channel.Format().channels);
        if (got == 0) break;
    }
    return all;
}

TEST(StreamChannel, ReportsTheEncodedFormatAndExactLength) {
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = testing::ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        StreamChannel channel;
        ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(channel.Format().sampleRate, c.rate);
        EXPECT_EQ(channel.Format().channels, c.channels);
        EXPECT_EQ(channel.Format().bitsPerSample, 16);
        EXPECT_EQ(channel.Format().flags, c.channels == 1 ? kStreamFlagMono : 0u);
        // Gapless decoding drops the encoder's delay and padding.
        EXPECT_EQ(channel.Format().lengthFrames, c.frames);
        EXPECT_EQ(DecodeAll(channel).size(), c.frames * static_cast<uint64_t>(c.channels));
        EXPECT_EQ(channel.FramePosition(), c.frames);
        EXPECT_TRUE(channel.AtEnd());
    }
}

TEST(StreamChannel, SeeksToTheExactFrame) {
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = testing::ReadFixture(c.file);
        StreamChannel channel;
        ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
        const std::vector<int16_t> all = DecodeAll(channel);
        const size_t ch = static_cast<size_t>(c.channels);
        // Inside a frame, on a frame boundary (1152), near the end, and backwards.
        for (uint64_t frame : {c.frames * 2 / 3, uint64_t{1}, uint64_t{1152 * 7}, c.frames - 300, uint64_t{0}}) {
            ASSERT_EQ(channel.SeekFrame(frame), 0);
            EXPECT_EQ(channel.FramePosition(), frame);
            std::vector<int16_t> part(256 * ch);
            const size_t got = channel.Decode(part.data(), 256);
            ASSERT_EQ(got, 256u) << frame;
            // The position is exact; the decoder's history before it is rebuilt from a few
            // frames back, which may round a sample one step differently.
            EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + static_cast<long>(frame * ch),
                                   [](int16_t a, int16_t b) { return std::abs(a - b) <= 1; }))
                << frame;
        }
        // Past the end clamps to the end.
        ASSERT_EQ(channel.SeekFrame(c.frames + 5000), 0);
        EXPECT_EQ(channel.FramePosition(), c.frames);
        int16_t tail[16];
        EXPECT_EQ(channel.Decode(tail, 8 / c.channels), 0u);
    }
}

TEST(StreamChannel, BadBytesFailCleanly) {
    StreamChannel channel;
    EXPECT_EQ(channel.Load(nullptr, 0), -1);
    std::mt19937 random(11);
    for (size_t size : {1u, 3u, 417u, 65536u}) {
        std::vector<uint8_t> noise(size);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
        EXPECT_EQ(channel.Load(noise.data(), noise.size()), -1) << size;
        EXPECT_FALSE(channel.Loaded());
    }
    // Truncated: only the tag, or a few bytes, fail; a cut stream plays what it has.
    const std::vector<uint8_t> good = testing::ReadFixture("id3v2_44_stereo.mp3");
    EXPECT_EQ(channel.Load(good.data(), 10), -1);
    for (size_t size = 1; size < good.size(); size += good.size() / 23) {
        if (channel.Load(good.data(), size) != 0) continue;
        EXPECT_LE(DecodeAll(channel).size(), 132300u * 2);
        EXPECT_EQ(channel.SeekFrame(1000), 0);
    }
}

}  // namespace
}  // namespace zep::audio
