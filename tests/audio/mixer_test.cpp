// The mixer: offline pulling, output state, stream positions, handles and outputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "tests/audio/fixture_files.h"
#include "tests/audio/fixture_song.h"

namespace zep::audio {
namespace {

class OfflineMixer : public ::testing::Test {
protected:
    void SetUp() override {
        mixer.SelectOutput(OutputKind::Offline);
        ASSERT_EQ(mixer.Init(), 0);
        ASSERT_EQ(mixer.ActiveOutput(), OutputKind::Offline);
    }
    uint32_t LoadStream(const char* file) {
        bytes = testing::ReadFixture(file);
        return mixer.StreamLoad(bytes.data(), bytes.size());
    }
    std::vector<int16_t> Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2, 1);
        EXPECT_EQ(mixer.MixOffline(out.data(), frames), frames);
        return out;
    }
    static bool Silent(const std::vector<int16_t>& samples) {
        for (int16_t s : samples)
            if (s != 0) return false;
        return true;
    }
    Mixer mixer;
    std::vector<uint8_t> bytes;
};

TEST(FramesForVideoFrame, SplitsEachSecondExactly) {
    for (unsigned fps : {25u, 30u, 60u, 7u, 1u}) {
        size_t total = 0;
        for (uint64_t i = 0; i < fps * 3; ++i) {
            const size_t n = FramesForVideoFrame(i, fps);
            EXPECT_LE(n, 44100u / fps + 1);
            EXPECT_GE(n, 44100u / fps);
            total += n;
        }
        EXPECT_EQ(total, 3u * 44100u) << fps;
    }
    EXPECT_EQ(FramesForVideoFrame(0, 60), 735u);
    EXPECT_EQ(FramesForVideoFrame(5, 0), 0u);
}

TEST_F(OfflineMixer, StreamPositionCountsTheStreamsOwnBytes) {
    struct Case {
        const char* file;
        uint64_t bytesPerSecond;
    };
    for (const Case& c : {Case{"cbr44_stereo.mp3", 176400}, Case{"vbr48_stereo.mp3", 192000}, Case{"cbr22_mono.mp3", 44100}}) {
        SCOPED_TRACE(c.file);
        const uint32_t stream = LoadStream(c.file);
        ASSERT_NE(stream, 0u);
        ASSERT_EQ(mixer.Start(), 0);
        ASSERT_EQ(mixer.StreamPlay(stream, true), 0);
        EXPECT_EQ(mixer.StreamGetPosition(stream), 0u);
        Pull(44100);  // one second of output
        // Other rates are interpolated: the position may trail by a stream frame.
        const uint64_t frameBytes = c.bytesPerSecond / (c.bytesPerSecond == 44100 ? 22050 : c.bytesPerSecond / 4);
        EXPECT_LE(mixer.StreamGetPosition(stream), c.bytesPerSecond);
        EXPECT_GE(mixer.StreamGetPosition(stream), c.bytesPerSecond - frameBytes);
        // Seeking aligns down to a frame and clamps to the length.
        ASSERT_EQ(mixer.StreamSetPosition(stream, 2 * c.bytesPerSecond + 1), 0);
        EXPECT_EQ(mixer.StreamGetPosition(stream), 2 * c.bytesPerSecond);
        ASSERT_EQ(mixer.StreamSetPosition(stream, 100 * c.bytesPerSecond), 0);
        EXPECT_EQ(mixer.StreamGetPosition(stream), 3 * c.bytesPerSecond);
        EXPECT_TRUE(Silent(Pull(100)));
        EXPECT_FALSE(mixer.StreamPlaying()) << "a stream stops at its end";
    }
}

TEST_F(OfflineMixer, PassesA44kStreamThroughUnchanged) {
    const uint32_t stream = LoadStream("id3v2_44_stereo.mp3");
    ASSERT_NE(stream, 0u);
    StreamChannel reference;
    ASSERT_EQ(reference.Load(bytes.data(), bytes.size()), 0);
    std::vector<int16_t> expected(5000 * 2);
    ASSERT_EQ(reference.Decode(expected.data(), 5000), 5000u);
    mixer.Start();
    mixer.StreamPlay(stream, false);
    std::vector<int16_t> got = Pull(1234);
    const std::vector<int16_t> rest = Pull(5000 - 1234);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected);
}

TEST_F(OfflineMixer, PauseHoldsAndStopHaltsTheChannels) {
    const uint32_t stream = LoadStream("cbr44_stereo.mp3");
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(Silent(Pull(100))) << "not started";
    mixer.StreamPlay(stream, false);
    EXPECT_TRUE(Silent(Pull(100))) << "output still stopped";
    EXPECT_EQ(mixer.StreamGetPosition(stream), 0u);

    mixer.Start();
    EXPECT_FALSE(Silent(Pull(4410)));
    EXPECT_EQ(mixer.StreamGetPosition(stream), 4410u * 4);

    mixer.Pause();
    EXPECT_TRUE(Silent(Pull(4410)));
    EXPECT_EQ(mixer.StreamGetPosition(stream), 4410u * 4);
    EXPECT_TRUE(mixer.StreamPlaying());
    mixer.Start();
    Pull(4410);
    EXPECT_EQ(mixer.StreamGetPosition(stream), 8820u * 4);

    mixer.Stop();
    EXPECT_FALSE(mixer.StreamPlaying());
    mixer.Start();
    EXPECT_TRUE(Silent(Pull(4410))) << "a stopped stream needs playing again";
    mixer.StreamPlay(stream, false);
    Pull(4410);
    EXPECT_EQ(mixer.StreamGetPosition(stream), 13230u * 4) << "and resumes where it was";
    mixer.StreamPlay(stream, true);
    EXPECT_EQ(mixer.StreamGetPosition(stream), 0u) << "flush restarts";
}

TEST_F(OfflineMixer, RefusesStaleHandles) {
    const uint32_t first = LoadStream("cbr44_stereo.mp3");
    const uint32_t second = LoadStream("cbr22_mono.mp3");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    StreamFormat format;
    EXPECT_EQ(mixer.StreamPlay(first, false), -1);
    EXPECT_EQ(mixer.StreamGetFormat(first, &format), -1);
    EXPECT_EQ(mixer.StreamSetPosition(0, 0), -1);
    EXPECT_EQ(mixer.StreamGetFormat(second, &format), 0);
    EXPECT_EQ(format.sampleRate, 22050);

    const std::vector<uint8_t> song = modwriter::WriteXm(testing::FixtureSong());
    const uint32_t module = mixer.ModuleLoad(song.data(), song.size());
    ASSERT_NE(module, 0u);
    EXPECT_EQ(mixer.ModulePlay(module + 1, 0, false), -1);
    EXPECT_EQ(mixer.ModuleSetSync(0, [](uint32_t, void*) {}, nullptr), 0u);
    EXPECT_EQ(mixer.ModuleFree(module), 0);
    EXPECT_EQ(mixer.ModulePlay(module, 0, false), -1);
    EXPECT_EQ(mixer.ModuleLoad(bytes.data(), bytes.size()), 0u) << "an MP3 is no module";
    EXPECT_EQ(mixer.Init(), -1) << "already open";
}

TEST_F(OfflineMixer, SyncFiresWhileMixingAndStopsWhenRemoved) {
    const std::vector<uint8_t> song = modwriter::WriteS3m(testing::FixtureSong());
    const uint32_t module = mixer.ModuleLoad(song.data(), song.size());
    ASSERT_NE(module, 0u);
    std::vector<uint32_t> seen;
    const uint32_t sync = mixer.ModuleSetSync(module, [](uint32_t p, void* u) { static_cast<std::vector<uint32_t>*>(u)->push_back(p); }, &seen);
    ASSERT_NE(sync, 0u);
    mixer.Start();
    ASSERT_EQ(mixer.ModulePlay(module, PackPosition(1, 2), false), 0);
    Pull(1764 + 100);  // a row is 1764 frames: one row and a bit
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0x00020001u) << "order low, row high";
    EXPECT_EQ(seen[1], 0x00030001u);
    EXPECT_EQ(mixer.ModuleRemoveSync(module, sync), 0);
    Pull(44100);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(mixer.ModulePlaying()) << "the song has ended";
}

// Rows as (video frame, packed position), seen while pulling 60 fps frames of sound.
struct RowAt {
    uint64_t frame;
    uint32_t position;
    bool operator==(const RowAt&) const = default;
};

TEST_F(OfflineMixer, SkippingReportsTheRowsAndPositionsOfMixing) {
    const std::vector<uint8_t> song = modwriter::WriteXm(testing::FixtureSong());
    const std::vector<uint8_t> mp3 = testing::ReadFixture("cbr44_stereo.mp3");
    struct Seen {
        uint64_t frame = 0;
        std::vector<RowAt> rows;
    };
    // Mixes the first skipFrames video frames by skipping, the rest by mixing; the rows
    // and stream positions of each frame, and the sound of the mixed ones.
    auto play = [&](uint64_t skipFrames, std::vector<uint64_t>* positions, std::vector<int16_t>* sound) {
        Mixer m;
        m.SelectOutput(OutputKind::Offline);
        EXPECT_EQ(m.Init(), 0);
        Seen seen;
        const uint32_t module = m.ModuleLoad(song.data(), song.size());
        const uint32_t stream = m.StreamLoad(mp3.data(), mp3.size());
        m.ModuleSetSync(module, [](uint32_t p, void* u) {
            auto* s = static_cast<Seen*>(u);
            s->rows.push_back({s->frame, p});
        }, &seen);
        m.Start();
        m.ModulePlay(module, PackPosition(0, 0), false);
        m.StreamPlay(stream, false);
        std::vector<int16_t> buffer;
        for (uint64_t f = 0; f < 200; ++f) {  // 3.3 s: past the song's end (0.96 s) and the stream's (3 s)
            seen.frame = f;
            const size_t n = FramesForVideoFrame(f, 60);
            buffer.resize(n * 2);
            if (f < skipFrames) {
                EXPECT_EQ(m.SkipOffline(n), n);
            } else {
                m.MixOffline(buffer.data(), n);
                sound->insert(sound->end(), buffer.begin(), buffer.end());
            }
            positions->push_back(m.StreamGetPosition(stream));
        }
        EXPECT_FALSE(m.ModulePlaying());
        EXPECT_FALSE(m.StreamPlaying());
        return seen.rows;
    };
    std::vector<uint64_t> straightPositions;
    std::vector<int16_t> straightSound;
    const std::vector<RowAt> straight = play(0, &straightPositions, &straightSound);
    ASSERT_EQ(straight.size(), testing::FixturePositions().size());
    for (uint64_t skip : {1u, 17u, 57u, 150u, 200u}) {
        SCOPED_TRACE(skip);
        std::vector<uint64_t> positions;
        std::vector<int16_t> sound;
        EXPECT_EQ(play(skip, &positions, &sound), straight);
        EXPECT_EQ(positions, straightPositions);
        // After the skip the stream is seeked exactly: the sound goes on as in the straight
        // mix (a seek may round a sample one step), the module's with its own filter.
        const size_t offset = straightSound.size() - sound.size();
        size_t differ = 0;
        for (size_t i = 0; i < sound.size(); ++i) differ += std::abs(sound[i] - straightSound[offset + i]) > 1;
        if (skip >= 60) {
            EXPECT_EQ(differ, 0u) << "the song is over: only the stream sounds";
        }
    }
}

TEST(MixerOutputs, HeldOutputStaysSilentAndInPlace) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::vector<uint8_t> mp3 = testing::ReadFixture("cbr44_stereo.mp3");
    Mixer mixer;
    mixer.SelectOutput(OutputKind::Silent);
    ASSERT_EQ(mixer.Init(), 0);
    const uint32_t stream = mixer.StreamLoad(mp3.data(), mp3.size());
    mixer.HoldOutput(true);
    mixer.Start();
    mixer.StreamPlay(stream, false);
    EXPECT_EQ(mixer.SkipOffline(44100), 44100u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mixer.StreamGetPosition(stream), 176400u) << "only the skip moved it";
    mixer.HoldOutput(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(mixer.StreamGetPosition(stream), 176400u) << "the output plays on from there";
}

TEST(MixerOutputs, RealTimeOutputsAdvanceWithTheClock) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless: SDL's dummy device
    const std::vector<uint8_t> mp3 = testing::ReadFixture("cbr44_stereo.mp3");
    for (OutputKind kind : {OutputKind::Silent, OutputKind::Device}) {
        Mixer mixer;
        mixer.SelectOutput(kind);
        ASSERT_EQ(mixer.Init(), 0);
        EXPECT_EQ(mixer.ActiveOutput(), kind) << "SDL's dummy driver opens";
        const uint32_t stream = mixer.StreamLoad(mp3.data(), mp3.size());
        mixer.Start();
        mixer.StreamPlay(stream, false);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double played = static_cast<double>(mixer.StreamGetPosition(stream)) / 176400.0;
        EXPECT_GT(played, 0.05);
        EXPECT_LT(played, elapsed + 0.2);
        int16_t buffer[8];
        EXPECT_EQ(mixer.MixOffline(buffer, 4), 0u) << "only the offline output is pulled";
        EXPECT_EQ(buffer[0], 0);
        mixer.Free();
        EXPECT_FALSE(mixer.IsOpen());
    }
}

TEST(MixerOutputs, FallsBackToSilentWithOneWarning) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Mixer mixer;
    ::testing::internal::CaptureStderr();
    const int result = mixer.Init();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (previous) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mixer.ActiveOutput(), OutputKind::Silent);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace zep::audio
