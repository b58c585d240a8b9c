// Tests of the image (flip-book) and scroll effects: commands, clocks, fades, messages.
#include <gtest/gtest.h>

#include <string>

#include "effects/image_effect.h"
#include "effects/scroll_effect.h"
#include "platform/gfx/recording_backend.h"
#include "render/display.h"
#include "render/state_cache.h"
#include "render/texture_manager.h"
#include "tests/effects/effect_rig.h"

namespace zep::fxtest {
namespace {

uint32_t Grey(uint32_t, uint32_t) { return 0xFF808080u; }

class PictureEffects : public RecordedEffectTest {
protected:
    void SetUp() override {
        RecordedEffectTest::SetUp();
        for (const char* stem : {"a", "c", "logo"}) WriteTga(std::string("data/images/") + stem + ".tga", 8, 8, Grey);
        image().Shut();
        Fresh();
    }
    void TearDown() override {
        image().Shut();
        RecordedEffectTest::TearDown();
    }
    static ImageEffect& image() { return Find<ImageEffect>("IMAGE_07"); }
    // The image effect's initial state, without touching its list link or name.
    static ImageEffect& Fresh() {
        ImageEffect& e = image();
        e.loaded = false;
        e.additive = 0;
        e.count = 0;
        e.frameDuration = 1.0f;
        e.startTime = 0.0f;
        e.fadingIn = e.fadingOut = false;
        e.fadeStart = e.fadeDuration = 0.0f;
        e.layer = 0;
        return e;
    }
    static size_t Draws() {
        return gfx::RecorderOf(GetDevice())->CountOf("DrawIndexedPrimitiveUP");
    }
    static void ClearCalls() { gfx::RecorderOf(GetDevice())->ClearCalls(); }
};

TEST_F(PictureEffects, FlipBookLoopsOverItsFramesFromStart) {
    ImageEffect& e = image();
    ASSERT_EQ(e.Command(9.0f, "LOAD 3 0.5 A _ C"), 0);
    EXPECT_TRUE(e.loaded);
    e.Start(10.0f);
    struct Row {
        float t;
        int frame;
        const char* stem;
    };
    for (const Row& r : {Row{10.2f, 0, "A"}, Row{10.7f, -1, nullptr}, Row{11.2f, 2, "C"}, Row{11.7f, 0, "A"}}) {
        EXPECT_EQ(e.FrameAt(r.t), r.frame) << r.t;
        if (r.stem) {
            EXPECT_EQ(e.frames[r.frame], FindImage(r.stem)) << r.t;
        }
        ClearCalls();
        EXPECT_EQ(Frame(e, r.t), 1);
        EXPECT_EQ(Draws(), r.stem ? 1u : 0u) << r.t;  // an 8x8 picture is one tile
    }
    // The clock restarts at every Start.
    e.Start(20.0f);
    EXPECT_EQ(e.FrameAt(20.6f), -1);
}

TEST_F(PictureEffects, FadesRunOnCommandTimes) {
    struct Row {
        const char* command;
        float at, t;
        bool visible;
        uint32_t argb;
    };
    const Row rows[] = {
        {nullptr, 0, 5, true, 0xFFFFFFFFu},          {"FADEIN 2", 4, 5, true, 0x7FFFFFFFu},
        {"FADEIN 2", 4, 6, true, 0xFFFFFFFFu},       {"FADEIN 2", 4, 9, true, 0xFFFFFFFFu},
        {"FADEIN 2", 4, 4, false, 0},                {"FADEOUT 2", 4, 5, true, 0x7FFFFFFFu},
        {"FADEOUT 2", 4, 6, false, 0},               {"FADEOUT 0", 4, 4, false, 0},
        {"FADEIN 0", 4, 4, true, 0xFFFFFFFFu},
    };
    for (const Row& r : rows) {
        ImageEffect& e = Fresh();
        ASSERT_EQ(e.Command(0.0f, "LOAD 1 1 A"), 0);
        if (r.command) {
            ASSERT_EQ(e.Command(r.at, r.command), 0);
        }
        uint32_t argb = 0;
        EXPECT_EQ(e.ColourAt(r.t, argb), r.visible) << (r.command ? r.command : "-") << " " << r.t;
        if (!r.visible) continue;
        EXPECT_EQ(argb, r.argb) << (r.command ? r.command : "-") << " " << r.t;
        ClearCalls();
        Frame(e, r.t);
        EXPECT_EQ(Draws(), 1u);
        EXPECT_EQ(CachedRenderState(gfx::RS_TEXTUREFACTOR), r.argb);
    }
}

TEST_F(PictureEffects, FinishedFadeOutSurvivesStopAndStart) {
    ImageEffect& e = image();
    ASSERT_EQ(e.Command(0.0f, "LOAD 1 1 A"), 0);
    e.Command(1.0f, "FADEOUT 1");
    e.Stop();
    e.Start(5.0f);
    ClearCalls();
    Frame(e, 5.5f);
    EXPECT_EQ(Draws(), 0u);
    e.Command(6.0f, "FADEIN 0");
    Frame(e, 6.0f);
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(PictureEffects, PositionsAndBlendFollowTheirCommands) {
    ImageEffect& e = image();
    EXPECT_EQ(e.Command(0.0f, "POSITION 0 5 5"), 0);  // before LOAD: ignored, no message
    EXPECT_EQ(e.Command(0.0f, "POSITIONALL 5 5"), 0);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(e.Command(0.0f, "LOAD 3 1 A C LOGO"), 0);
    EXPECT_EQ(e.Command(0.0f, "POSITIONALL 100 50"), 0);
    EXPECT_EQ(e.Command(0.0f, "POSITION 2 0 0"), 0);
    const float expected[3][2] = {{100, 50}, {100, 50}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.framePositions[i].x, expected[i][0]);
        EXPECT_EQ(e.framePositions[i].y, expected[i][1]);
    }
    for (const char* bad : {"POSITION 3 1 1", "POSITION -1 1 1"}) {
        EXPECT_EQ(e.Command(0.0f, bad), 0);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), std::string("Estas pasando un frame fuera de rango: ") + bad);
    }
    EXPECT_EQ(e.framePositions[2].x, 0.0f);
    // A second, shorter LOAD replaces every frame and position.
    ASSERT_EQ(e.Command(0.0f, "LOAD 2 1 C A"), 0);
    EXPECT_EQ(e.count, 2);
    EXPECT_EQ(e.frames[0], FindImage("C"));
    EXPECT_EQ(e.framePositions[0].x, 0.0f);
    EXPECT_EQ(e.framePositions[1].y, 0.0f);
    e.Command(0.0f, "BLEND ADDITIVE");
    EXPECT_EQ(e.additive, 1);
    e.Command(0.0f, "BLEND NORMAL");
    EXPECT_EQ(e.additive, 0);
}

TEST_F(PictureEffects, LoadFailuresAreReportedAndDrawNothing) {
    ImageEffect& e = image();
    EXPECT_EQ(e.Command(0.0f, "LOAD 3 0.5 A C"), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Numero de ficheros es menor que el numero de imagenes que has puesto: LOAD 3 0.5 A C");
    EXPECT_FALSE(e.loaded);
    ASSERT_EQ(e.Command(0.0f, "LOAD 1 1 A"), 0);
    EXPECT_EQ(e.Command(0.0f, "LOAD 2 1 A PICS/MISSING.TGA"), -1);
    EXPECT_EQ(Boxes().back(), "Error loading data/images/MISSING");
    EXPECT_FALSE(e.loaded);
    ClearCalls();
    Frame(e, 0.1f);
    EXPECT_EQ(Draws(), 0u);
    // Negative counts and zero durations do not reach the arrays unchecked.
    EXPECT_EQ(e.Command(0.0f, "LOAD -2 1 A"), -1);
    EXPECT_EQ(e.Command(0.0f, "LOAD 99999999999 1 A"), -1);
    ASSERT_EQ(e.Command(0.0f, "LOAD 2 0 A C"), 0);
    EXPECT_EQ(e.FrameAt(3.0f), 0);
    EXPECT_EQ(e.Shut(), 0);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.FrameAt(0.0f), -1);
}

TEST_F(PictureEffects, NamesReduceToTheirStem) {
    ImageEffect& e = image();
    ASSERT_EQ(e.Command(0.0f, "LOAD 3 1 LOGO.TGA PICS/LOGO PICS\\LOGO"), 0);
    EXPECT_GE(e.frames[0], 0);
    EXPECT_EQ(e.frames[1], e.frames[0]);
    EXPECT_EQ(e.frames[2], e.frames[0]);
    EXPECT_EQ(e.frames[0], FindImage("LOGO"));
}

TEST_F(PictureEffects, LayerMovesAnImageButNotAScroll) {
    ImageEffect& e = image();
    auto& scroll = Find<ScrollEffect>("SCROLL_02");
    scroll.layer = 0;
    EXPECT_EQ(e.Command(0.0f, "LAYER 3"), 0);
    EXPECT_EQ(scroll.Command(0.0f, "LAYER 3"), 0);
    EXPECT_EQ(e.layer, 3);
    EXPECT_EQ(scroll.layer, 0);
}

TEST_F(PictureEffects, ScrollSlidesAtItsSpeedAndSnapsOnRequest) {
    auto& s = Find<ScrollEffect>("SCROLL_01");
    s.speed = 0;
    s.image = -1;
    ClearCalls();
    Frame(s, 0.0f);
    EXPECT_EQ(Draws(), 0u);  // never loaded: nothing drawn
    ASSERT_EQ(s.Command(0.0f, "LOAD PICS/LOGO.TGA 640 30"), 0);
    EXPECT_EQ(s.image, FindImage("LOGO"));
    s.Command(0.0f, "SPEED 100");
    s.Start(0.0f);
    EXPECT_FLOAT_EQ(s.XAt(1.0f), 540.0f);
    EXPECT_EQ(s.y, 30.0f);
    s.Command(2.0f, "SNAPX");
    s.Command(2.0f, "SPEED 50");
    EXPECT_FLOAT_EQ(s.XAt(2.0f), 440.0f);
    EXPECT_FLOAT_EQ(s.XAt(3.0f), 390.0f);
    // SPEED alone recomputes from the old reference: the edge jumps.
    s.Start(0.0f);
    s.baseX = 640.0f;
    s.Command(0.0f, "SPEED 100");
    s.Command(2.0f, "SPEED 50");
    EXPECT_FLOAT_EQ(s.XAt(2.0f), 540.0f);
    ClearCalls();
    Frame(s, 2.0f);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(s.Command(0.0f, "LOAD NOPE 0 0"), -1);
    EXPECT_EQ(Boxes().back(), "Failed to load");
}

}  // namespace
}  // namespace zep::fxtest
