// The music layer: position arithmetic, the shared playing flag and its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "demosys/effect.h"
#include "demosys/music_layer.h"
#include "demosys/timeline.h"
#include "platform/clock/clock.h"
#include "platform/audio/mixer.h"
#include "tests/audio/fixture_files.h"
#include "tests/audio/fixture_song.h"
#include "tools/musicgen/composition.h"

namespace zep {
namespace {

// Drives a real music layer over an offline mixer, so that music moves on only when a test asks
// for frames. The fixture wires mixer, layer and position receiver together. A test then loads a
// module or an MP3 stream, starts it, pulls a counted number of frames and compares the reported
// rows or seconds. Both kinds of music share one playing state, which is why several tests start
// one kind and stop or resume it through the other's calls. The last test puts the timeline and a
// virtual clock on top and checks that demo time and stream position pause and resume together.
struct Recorder : PositionReceiver {
    void OnPosition(int order, int row) override { seen.push_back({order, row}); }
    std::vector<std::pair<int, int>> seen;
};

class MusicLayerTest : public ::testing::Test {
protected:
    // The offline output is chosen before MusicInit, so no test needs a sound device. The fixture
    // song is written to bytes here but not loaded; module tests load it themselves, and the
    // others run with no module.
    void SetUp() override {
        mixer.SelectOutput(audio::OutputKind::Offline);
        ASSERT_EQ(layer.MusicInit(), 0);
        layer.SetPositionReceiver(&recorder);
        song = modwriter::WriteXm(testing::FixtureSong());
    }
    void TearDown() override { layer.MusicFree(); }
    // The bytes go into a member because the layer gets only a pointer and a size; a local vector
    // would be gone once this returns. A second call replaces them just before the new load.
    int LoadStream(const char* file) {
        mp3 = testing::ReadFixture(file);
        return layer.StreamLoad(mp3.data(), static_cast<uint32_t>(mp3.size()));
    }
    // Advances the music by exactly this many output frames, with two 16-bit samples per frame. At
    // 44100 frames a second, 22050 frames are half a second.
    void Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        mixer.MixOffline(out.data(), frames);
    }
    audio::Mixer mixer;
    // Built from the mixer, so it must be declared after it; members are destroyed in reverse
    // order, and the mixer then outlives the layer.
    MusicLayer layer{mixer};
    Recorder recorder;
    std::vector<uint8_t> song;
    std::vector<uint8_t> mp3;
};

// The product is cut, not rounded: 176400 x 1.00001 is about 176401.76 and gives 176401. Negative
// and NaN seconds give 0, and a product too large for 32 bits stops at 0xFFFFFFFF instead of
// wrapping.
TEST(MusicLayerArithmetic, SecondsToBytesTruncatesTowardZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint32_t bytesPerSecond;
        float seconds;
        uint32_t bytes;
    } cases[] = {
        {176400, 2.5f, 441000},      {176400, 1.0f, 176400},
        {176400, 1.00001f, 176401},  // not rounded to a whole sample
        {44100, 0.99999f, 44099},    {192000, 0.0f, 0},
        {176400, -1.0f, 0},          {176400, nan, 0},
        {176400, 1e9f, 0xFFFFFFFFu}, {0, 3.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicLayer::SecondsToBytes(c.bytesPerSecond, c.seconds), c.bytes) << c.bytesPerSecond << " x " << c.seconds;
}

TEST_F(MusicLayerTest, BytesPerSecondFollowsTheStreamsFormat) {
    EXPECT_EQ(layer.BytesPerSecond(), 0u) << "no stream";
    EXPECT_EQ(layer.StreamPosition(), 0.0f);
    const struct {
        const char* file;
        uint32_t bytesPerSecond;
    } cases[] = {{"cbr44_stereo.mp3", 176400}, {"vbr48_stereo.mp3", 192000}, {"cbr22_mono.mp3", 44100}};
    for (const auto& c : cases) {
        ASSERT_EQ(LoadStream(c.file), 0) << c.file;
        EXPECT_EQ(layer.BytesPerSecond(), c.bytesPerSecond) << c.file;
    }
}

TEST_F(MusicLayerTest, SetPositionSeeksAndPlaysAndPositionReadsSeconds) {
    ASSERT_EQ(LoadStream("cbr44_stereo.mp3"), 0);
    ASSERT_EQ(layer.StreamSetPosition(2.5f), 0);
    EXPECT_TRUE(layer.Playing());
    EXPECT_TRUE(mixer.StreamPlaying());
    // Exact comparison works because 2.5 s is a whole byte count, 441000, and dividing by 176400
    // gives 2.5 again.
    EXPECT_EQ(layer.StreamPosition(), 2.5f);
    ASSERT_EQ(layer.StreamSetPosition(1.0f), 0);
    EXPECT_EQ(layer.StreamPosition(), 1.0f) << "byte 176400";
    Pull(22050);
    EXPECT_EQ(layer.StreamPosition(), 1.5f);
    // A mono 22050 Hz stream counts its own (fewer) bytes.
    ASSERT_EQ(LoadStream("cbr22_mono.mp3"), 0);
    ASSERT_EQ(layer.StreamSetPosition(2.0f), 0);
    EXPECT_EQ(layer.StreamPosition(), 2.0f);
    // Half a second of output uses up only 11025 frames of the 22050 Hz stream, so the tolerance
    // is one stream frame.
    Pull(44100 / 2);
    EXPECT_NEAR(layer.StreamPosition(), 2.5f, 1.0f / 22050);
}

TEST_F(MusicLayerTest, SecondMusicPlayOnlyRestartsTheOutput) {
    ASSERT_EQ(layer.MusicLoad(song.data(), static_cast<uint32_t>(song.size())), 0);
    ASSERT_EQ(layer.MusicPlay(false), 0);
    // A fixture row lasts 1764 frames (40 ms). Rows begin at frames 0, 1764 and so on up to 8820,
    // so 8920 frames report six of them.
    Pull(1764 * 5 + 100);
    ASSERT_EQ(recorder.seen.size(), 6u);
    layer.MusicPause();
    Pull(1764 * 3);
    EXPECT_EQ(recorder.seen.size(), 6u) << "paused";
    // Asks for looping on purpose: on a paused module the call resumes output but must not take
    // over the new loop flag.
    ASSERT_EQ(layer.MusicPlay(true), 0);
    Pull(44100 * 3);
    // Not restarted (no second 0,0) and the loop flag is still off: one pass, then silence.
    EXPECT_EQ(recorder.seen, testing::FixturePositions());
    EXPECT_FALSE(mixer.ModulePlaying());
}

TEST_F(MusicLayerTest, PlayFromStartsAtTheAskedRow) {
    ASSERT_EQ(layer.MusicLoad(song.data(), static_cast<uint32_t>(song.size())), 0);
    // The last pair lies before the one ahead of it, so jumping backwards is covered too. Pulling
    // 100 frames stays inside one row, hence a single report.
    for (auto [order, row] : {std::pair{2, 3}, std::pair{4, 0}, std::pair{1, 2}}) {
        recorder.seen.clear();
        ASSERT_EQ(layer.MusicPlayFrom(order, row, false), 0);
        Pull(100);
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0], std::make_pair(order, row));
    }
    // A failed start also leaves the shared flag off, although the module was playing just before.
    EXPECT_EQ(layer.MusicPlayFrom(9, 0, false), -1) << "past the order list";
    EXPECT_FALSE(layer.Playing());

    // The show's own track is long enough for (5, 32) and (5, 0).
    const std::vector<uint8_t> show = modwriter::WriteXm(musicgen::ComposeSong());
    ASSERT_EQ(layer.MusicLoad(show.data(), static_cast<uint32_t>(show.size())), 0);
    for (auto [order, row] : {std::pair{5, 32}, std::pair{5, 0}}) {
        recorder.seen.clear();
        ASSERT_EQ(layer.MusicPlayFrom(order, row, false), 0);
        Pull(44100 * 12 / 100);  // one row of 0.12 s
        ASSERT_GE(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0], std::make_pair(order, row));
    }
}

TEST_F(MusicLayerTest, MusicStopAlsoStopsAStream) {
    ASSERT_EQ(LoadStream("cbr44_stereo.mp3"), 0);
    ASSERT_EQ(layer.StreamPlay(), 0);
    EXPECT_TRUE(layer.Playing());
    // 4410 frames are 0.1 s. The same pull after the stop must not move the position, which
    // therefore still reads 0.1.
    Pull(4410);
    ASSERT_EQ(layer.MusicStop(), 0);
    EXPECT_FALSE(layer.Playing());
    EXPECT_FALSE(mixer.StreamPlaying());
    Pull(4410);
    EXPECT_EQ(layer.StreamPosition(), 0.1f);
    // And StreamStop stops a module the same way, sync and all.
    ASSERT_EQ(layer.MusicLoad(song.data(), static_cast<uint32_t>(song.size())), 0);
    ASSERT_EQ(layer.MusicPlay(true), 0);
    Pull(100);
    ASSERT_EQ(layer.StreamStop(), 0);
    EXPECT_FALSE(mixer.ModulePlaying());
    EXPECT_EQ(layer.StreamStop(), 0) << "stopping twice is harmless";
}

TEST_F(MusicLayerTest, PauseAndResumeKeepTheModuleInStep) {
    // The timeline resumes with StreamPlay whatever is playing: with only a module it
    // fails, but the output restarts and the module carries on.
    ASSERT_EQ(layer.MusicLoad(song.data(), static_cast<uint32_t>(song.size())), 0);
    ASSERT_EQ(layer.MusicPlay(false), 0);
    // 3628 frames start rows 0, 1 and 2. The 1764 frames pulled after resuming reach 5392, past
    // the start of row 3 at 5292, so exactly one more row is reported.
    Pull(1764 * 2 + 100);
    layer.MusicPause();
    Pull(44100);
    EXPECT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(layer.StreamPlay(), -1);
    Pull(1764);
    EXPECT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen.back(), std::make_pair(0, 3));
}

TEST_F(MusicLayerTest, PauseAndResumeKeepTheStreamInStep) {
    ASSERT_EQ(LoadStream("vbr48_stereo.mp3"), 0);
    ASSERT_EQ(layer.StreamPlay(), 0);
    Pull(44100);
    const float before = layer.StreamPosition();
    layer.MusicPause();
    Pull(44100);
    EXPECT_EQ(layer.StreamPosition(), before);
    ASSERT_EQ(layer.StreamPlay(), 0);
    Pull(44100);
    // Two separate seconds of output were pulled around the pause. The 48000 Hz stream is
    // converted to the output rate, so the position is compared with a small tolerance.
    EXPECT_NEAR(layer.StreamPosition(), 2.0f, 0.001f);
}

TEST_F(MusicLayerTest, LoadFailuresAreReported) {
    const uint8_t junk[64] = {1, 2, 3};
    EXPECT_EQ(layer.MusicLoad(junk, sizeof junk), -1);
    EXPECT_EQ(layer.StreamLoad(junk, sizeof junk), -1);
    EXPECT_EQ(layer.MusicPlay(false), -1) << "no module";
    EXPECT_FALSE(layer.Playing());
    EXPECT_EQ(layer.StreamPlay(), -1);
    EXPECT_EQ(layer.StreamSetPosition(1.0f), 0) << "its answer is not consulted";
    EXPECT_EQ(layer.StreamPosition(), 0.0f);
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

// The timeline over the real music layer: losing activation pauses demo time and the
// stream together, and both go on from where they stood.
TEST(MusicLayerWithTimeline, PauseAndResumeKeepDemoTimeAndMusicTogether) {
    // The name must match the one LOADMP3 uses in the script below, since tunes are looked up by
    // exact name.
    static Tune tune("PAUSETUNE");
    const std::vector<uint8_t> mp3 = testing::ReadFixture("cbr44_stereo.mp3");
    // Allocated with new[] because the tune takes ownership of its bytes; FreeTune releases them
    // at the end.
    auto* bytes = new uint8_t[mp3.size()];
    std::copy(mp3.begin(), mp3.end(), bytes);
    SetTuneData(&tune, bytes, static_cast<uint32_t>(mp3.size()));

    VirtualClock clock(5000);
    SetClockSource(&clock);
    audio::Mixer mixer;
    mixer.SelectOutput(audio::OutputKind::Offline);
    MusicLayer layer{mixer};
    SetMusicSystem(&layer);
    // The final wait, at 2.9 s, lies beyond the two seconds played here, so the script is still
    // waiting during the last checks.
    char script[] = "LOADMP3 PAUSETUNE\nPLAYMP3\nSYNCTIME 2.9\n";
    ASSERT_EQ(0, StartDemoSystem(script));

    // 50 frames a second: 20 ms of clock and 882 samples of music each.
    std::vector<int16_t> samples(882 * 2);
    // Clock and mixer advance even while inactive, as they would in real time. Only the pause can
    // therefore hold the position at 1 s during the 100 inactive frames.
    auto frames = [&](int count, bool active) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(20);
            mixer.MixOffline(samples.data(), 882);
            if (!active) continue;  // the frame function only sleeps while inactive
            ExecuteTimeline();
            UpdateDemoTime();
            RenderFrameEffects();
        }
    };
    frames(50, true);
    EXPECT_NEAR(1.0f, GetDemoTime(), 0.03f);
    EXPECT_NEAR(1.0f, layer.StreamPosition(), 0.03f);

    Timer().SetActive(false);
    frames(100, false);  // two seconds away from the window
    EXPECT_NEAR(1.0f, layer.StreamPosition(), 0.03f);
    Timer().SetActive(true);
    frames(50, true);
    EXPECT_NEAR(2.0f, GetDemoTime(), 0.03f);
    EXPECT_NEAR(2.0f, layer.StreamPosition(), 0.03f);
    EXPECT_NEAR(GetDemoTime(), Timeline().musicSeconds, 0.03f);

    // The system stops while layer, clock and tune still exist. The global pointers are cleared
    // next, because layer and clock are locals that end with this test.
    StopDemoSystem();
    SetMusicSystem(nullptr);
    SetClockSource(nullptr);
    FreeTune(&tune);
}

}  // namespace
}  // namespace zep
