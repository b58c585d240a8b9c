// The module position crosses from the music thread to the timeline as one word.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "demosys/script.h"
#include "demosys/timeline.h"
#include "platform/clock/clock.h"
#include "tests/demosys/fake_music.h"

namespace zep {
namespace {

TEST(ModulePositionTest, PacksOrderLowAndRowHigh) {
    struct Case {
        int32_t order, row;
        uint32_t word;
        int32_t readOrder, readRow;
    };
    const Case cases[] = {
        {0, 0, 0x00000000u, 0, 0},
        {3, 63, 0x003F0003u, 3, 63},
        {4, 0, 0x00000004u, 4, 0},
        {-1, -1, kNoModulePosition, -1, -1},
        {65534, 1023, 0x03FFFFFEu, 65534, 1023},
        {70000, 5, 0x0005FFFFu, -1, 5},  // not a 16-bit order: none
        {2, -7, 0xFFFF0002u, 2, -1},
    };
    for (const Case& c : cases) {
        const uint32_t word = PackModulePosition(c.order, c.row);
        EXPECT_EQ(word, c.word) << c.order << " " << c.row;
        const ModulePosition at = UnpackModulePosition(word);
        EXPECT_EQ(at.order, c.readOrder) << c.order << " " << c.row;
        EXPECT_EQ(at.row, c.readRow) << c.order << " " << c.row;
    }
}

// A writer thread moves the module back and forth across an order boundary, (3, 63) and
// (4, 0), as fast as it can, while this thread reads. Stored as two values, a reader
// catches (4, 63) or (3, 0) now and then: a pair nobody published.
class PositionRace : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockSource(&clock);
        SetMusicSystem(&music);
        ResetTimeline();
    }
    void TearDown() override {
        stop.store(true);
        if (writer.joinable()) writer.join();
        ResetTimeline();
        SetMusicSystem(nullptr);
        SetClockSource(nullptr);
    }
    void StartWriter() {
        writer = std::thread([this] {
            while (!stop.load(std::memory_order_relaxed)) {
                TimelineReceiver().OnPosition(3, 63);
                TimelineReceiver().OnPosition(4, 0);
            }
        });
        // Let the writer begin before the reads start.
        while (Timeline().MusicPosition().order == -1) std::this_thread::yield();
    }

    // Calls read() until it has run kReads times while the position changed at least
    // kChanges times under it (so the two threads really overlapped), or 10 s have passed.
    // Stops early when read() answers false.
    template <typename Read>
    void ReadWhileWriting(Read read) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint32_t last = Timeline().musicPosition.load();
        int changes = 0;
        for (int i = 0; i < kReads || changes < kChanges; ++i) {
            if (!read()) return;
            const uint32_t now = Timeline().musicPosition.load();
            if (now != last) ++changes;
            last = now;
            if ((i & 0xFFFF) == 0 && std::chrono::steady_clock::now() > deadline) return;
        }
    }

    static constexpr int kReads = 1'000'000;
    static constexpr int kChanges = 100'000;
    VirtualClock clock{1000};
    test::FakeMusic music;
    std::atomic<bool> stop{false};
    std::thread writer;
};

TEST_F(PositionRace, EveryReadIsAPublishedPair) {
    StartWriter();
    int unpublished = 0;
    ReadWhileWriting([&] {
        const ModulePosition at = Timeline().MusicPosition();
        const bool published = (at.order == 3 && at.row == 63) || (at.order == 4 && at.row == 0);
        if (!published) ++unpublished;
        return true;
    });
    EXPECT_EQ(unpublished, 0);
}

TEST_F(PositionRace, SyncIsNotReleasedByATornPair) {
    // SYNC 4 32 must wait: the module never gets past row 0 of order 4.
    std::string script = "SYNC 4 32\nDUMP\n";
    ASSERT_EQ(StartDemoSystem(script.data()), 0);
    CommandNode* sync = Commands().Head();
    StartWriter();
    bool released = false;
    ReadWhileWriting([&] {
        EXPECT_EQ(ExecuteTimeline(), 1);
        released = Timeline().current != sync;
        return !released;
    });
    EXPECT_FALSE(released);
}

}  // namespace
}  // namespace zep
