// The clocks: wrap-around arithmetic and the virtual clock's exact frame steps.
#include <gtest/gtest.h>

#include "platform/clock/clock.h"

using namespace zep;

TEST(VirtualClock, FrameStepsDoNotDrift) {
    struct Case {
        unsigned fps;
        int frames;
        uint32_t expectedMs;
    };
    const Case cases[] = {{60, 60, 1000}, {60, 600, 10000}, {30, 1, 33}, {24, 24, 1000}, {7, 7, 1000}};
    for (const Case& c : cases) {
        VirtualClock clock;
        for (int i = 0; i < c.frames; ++i) clock.AdvanceFrame(c.fps);
        EXPECT_EQ(clock.Milliseconds(), c.expectedMs) << c.fps << " fps, " << c.frames << " frames";
    }
}

TEST(VirtualClock, WrapsLikeTheSystemCounter) {
    VirtualClock clock(0xFFFFFFF0u);
    const uint32_t before = clock.Milliseconds();
    clock.Advance(0x20);
    EXPECT_EQ(clock.Milliseconds(), 0x10u);
    EXPECT_EQ(static_cast<uint32_t>(clock.Milliseconds() - before), 0x20u);
}

TEST(VirtualClock, SleepAdvancesAndBecomesTheProcessClock) {
    VirtualClock clock(100);
    SetClockSource(&clock);
    ClockSleep(10);
    EXPECT_EQ(ClockMilliseconds(), 110u);
    SetClockSource(nullptr);
    EXPECT_NE(&CurrentClock(), &clock);
}
