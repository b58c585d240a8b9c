// Tests of fitting the back buffer into the window.
#include "platform/gfx/present_fit.h"

#include <gtest/gtest.h>

namespace zep::gfx {
namespace {

TEST(PresentFit, ScalesKeepingTheAspectAndCentres) {
    struct Case {
        int windowW, windowH;
        FitRect expected;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       // windowed at its own size
        {1920, 1080, {240, 0, 1440, 1080}}, // wide desktop: bars left and right
        {1280, 1024, {0, 32, 1280, 960}},   // tall desktop: bars top and bottom
        {320, 240, {0, 0, 320, 240}},       // smaller window: scaled down
        {650, 490, {0, 1, 650, 488}},       // width limits: 480 x 650 / 640 = 487.5 rounds up
        {0, 0, {0, 0, 640, 480}},           // no size known
    };
    for (const Case& c : cases) {
        FitRect r = FitPicture(640, 480, c.windowW, c.windowH);
        EXPECT_EQ(r.x, c.expected.x) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(r.y, c.expected.y) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(r.width, c.expected.width) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(r.height, c.expected.height) << c.windowW << "x" << c.windowH;
    }
}

}  // namespace
}  // namespace zep::gfx
