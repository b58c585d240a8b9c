// Module decoding: formats, row reporting, play-from, looping and bad input.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/module_channel.h"
#include "tests/audio/fixture_song.h"

namespace zep::audio {
namespace {

using Positions = std::vector<std::pair<int, int>>;

void Collect(uint32_t position, void* user) {
    static_cast<Positions*>(user)->push_back({PositionOrder(position), PositionRow(position)});
}

// Renders until the song ends (or limit frames), in slices of sliceFrames.
size_t RenderAll(ModuleChannel& channel, size_t sliceFrames, size_t limit = 44100 * 10) {
    std::vector<int16_t> buffer(sliceFrames * 2);
    size_t total = 0;
    while (total < limit) {
        const size_t got = channel.Render(buffer.data(), sliceFrames);
        total += got;
        if (got < sliceFrames) break;
    }
    return total;
}

struct FormatCase {
    const char* name;
    std::vector<uint8_t> (*write)(const modwriter::Song&);
};

class ModuleFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    std::vector<uint8_t> Bytes() const { return GetParam().write(testing::FixtureSong()); }
};

TEST_P(ModuleFormats, ReportsEveryRowOnceInPlayingOrder) {
    const std::vector<uint8_t> bytes = Bytes();
    ASSERT_FALSE(bytes.empty());
    // Slices of any size, including ones longer than a row, report the same rows.
    for (size_t slice : {7u, 1000u, 44100u}) {
        ModuleChannel channel;
        ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
        Positions seen;
        channel.SetRowCallback(Collect, &seen);
        ASSERT_EQ(channel.SetPosition(0, 0, false), 0);
        const size_t frames = RenderAll(channel, slice);
        EXPECT_EQ(seen, testing::FixturePositions()) << "slice " << slice;
        EXPECT_TRUE(channel.Ended());
        // 24 rows of 2 ticks at 125 BPM: 0.96 s.
        EXPECT_NEAR(static_cast<double>(frames), 0.96 * kMixRate, 0.05 * kMixRate);
    }
}

TEST_P(ModuleFormats, PlayFromLandsOnTheAskedRow) {
    const std::vector<uint8_t> bytes = Bytes();
    ModuleChannel channel;
    ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
    Positions seen;
    channel.SetRowCallback(Collect, &seen);
    ASSERT_EQ(channel.SetPosition(2, 3, false), 0);
    RenderAll(channel, 256);
    const Positions expected = {{2, 3}, {2, 4}, {2, 5}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}};
    EXPECT_EQ(seen, expected);
    // Order 1 from its first row.
    seen.clear();
    ASSERT_EQ(channel.SetPosition(1, 0, false), 0);
    RenderAll(channel, 256);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::make_pair(1, 0));
}

TEST_P(ModuleFormats, LoopingRestartsAtTheFirstOrder) {
    const std::vector<uint8_t> bytes = Bytes();
    ModuleChannel channel;
    ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
    Positions seen;
    channel.SetRowCallback(Collect, &seen);
    ASSERT_EQ(channel.SetPosition(0, 0, true), 0);
    // Two and a half passes.
    const size_t limit = static_cast<size_t>(2.5 * 0.96 * kMixRate);
    EXPECT_GE(RenderAll(channel, 512, limit), limit);
    EXPECT_FALSE(channel.Ended());
    Positions twice = testing::FixturePositions();
    const Positions once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    ASSERT_GE(seen.size(), twice.size());
    EXPECT_EQ(Positions(seen.begin(), seen.begin() + static_cast<long>(twice.size())), twice);
}

INSTANTIATE_TEST_SUITE_P(Formats, ModuleFormats,
                         ::testing::Values(FormatCase{"mod", modwriter::WriteMod}, FormatCase{"xm", modwriter::WriteXm},
                                           FormatCase{"s3m", modwriter::WriteS3m}, FormatCase{"it", modwriter::WriteIt}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(ModuleChannel, RendersTheSameSamplesEveryTime) {
    // No dither: captures and their soundtracks must be reproducible.
    const std::vector<uint8_t> bytes = modwriter::WriteXm(testing::FixtureSong());
    std::vector<int16_t> first(20000 * 2), second(20000 * 2);
    for (std::vector<int16_t>* out : {&first, &second}) {
        ModuleChannel channel;
        ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
        ASSERT_EQ(channel.SetPosition(0, 0, false), 0);
        ASSERT_EQ(channel.Render(out->data(), 20000), 20000u);
    }
    EXPECT_EQ(first, second);
}

TEST(ModuleChannel, RefusesPositionsOutsideTheSong) {
    const std::vector<uint8_t> bytes = modwriter::WriteXm(testing::FixtureSong());
    ModuleChannel channel;
    EXPECT_EQ(channel.SetPosition(0, 0, false), -1) << "nothing loaded";
    ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
    const struct { int order, row, result; } cases[] = {
        {0, 0, 0}, {4, 63, 0}, {5, 0, -1}, {0, 64, -1}, {-1, 0, -1}, {0, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channel.SetPosition(c.order, c.row, false), c.result) << c.order << "," << c.row;
}

TEST(ModuleChannel, StartsASongWhoseFirstOrderIsASkipMarker) {
    std::vector<uint8_t> bytes = modwriter::WriteIt(testing::FixtureSong());
    bytes[0xC0] = 254;  // the first order entry: "+++"
    ModuleChannel channel;
    ASSERT_EQ(channel.Load(bytes.data(), bytes.size()), 0);
    Positions seen;
    channel.SetRowCallback(Collect, &seen);
    ASSERT_EQ(channel.SetPosition(0, 0, false), 0);
    RenderAll(channel, 256);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::make_pair(1, 0));
    EXPECT_EQ(channel.SetPosition(0, 1, false), -1) << "no row of a skip marker";
}

TEST(ModuleChannel, BadBytesFailCleanly) {
    const std::vector<uint8_t> good = modwriter::WriteIt(testing::FixtureSong());
    ModuleChannel channel;
    EXPECT_EQ(channel.Load(nullptr, 0), -1);
    EXPECT_EQ(channel.Load(good.data(), 0), -1);
    EXPECT_EQ(channel.Load(good.data(), 16), -1);
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    EXPECT_EQ(channel.Load(noise.data(), noise.size()), -1);
    EXPECT_FALSE(channel.Loaded());
    // Every truncation either fails or plays to an end.
    for (size_t size = 1; size < good.size(); size += 97) {
        if (channel.Load(good.data(), size) != 0) continue;
        channel.SetPosition(0, 0, false);
        RenderAll(channel, 4096, 44100 * 5);
    }
}

}  // namespace
}  // namespace zep::audio
