// Pixel checks on the OpenGL device: images, scrolls and texts at known places and alphas.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "effects/font_effect.h"
#include "effects/image_effect.h"
#include "effects/scroll_effect.h"
#include "effects/text_effect.h"
#include "resources/text_table.h"
#include "scene/scene_effect.h"
#include "tests/effects/effect_rig.h"
#include "tests/effects/scene_file.h"

namespace zep::fxtest {
namespace {

uint32_t Red(uint32_t, uint32_t) { return 0xFFFF0000u; }

// Channels of a back-buffer pixel within `tolerance` of 0xRRGGBB.
::testing::AssertionResult PixelNear(const gfx::ReadbackImage& p, uint32_t x, uint32_t y, uint32_t rgb,
                                     int tolerance = 3) {
    const uint32_t v = p.At(x, y);
    for (int shift : {16, 8, 0}) {
        const int got = int((v >> shift) & 0xFF), want = int((rgb >> shift) & 0xFF);
        if (std::abs(got - want) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "is %06X, expected %06X", unsigned(v & 0xFFFFFF), unsigned(rgb));
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") " << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class PixelChecks : public GlEffectTest {
protected:
    void SetUp() override {
        GlEffectTest::SetUp();
        WriteTga("data/images/red.tga", 16, 16, Red);
    }
};

TEST_F(PixelChecks, ImagesLandAtTheirPositionWithTheirFade) {
    auto& e = Find<ImageEffect>("IMAGE_12");
    ASSERT_EQ(e.Command(0.0f, "LOAD 1 1 RED"), 0);
    e.Command(0.0f, "POSITIONALL 100 50");
    e.Start(0.0f);
    struct Row {
        const char* blend;
        const char* fade;  // given at t = 4
        float t;
        uint32_t background, inside;
    };
    const Row rows[] = {
        {"BLEND NORMAL", nullptr, 5, 0xFF000000u, 0xFF0000u},
        {"BLEND NORMAL", "FADEIN 2", 5, 0xFF000000u, 0x7F0000u},     // alpha 127 over black
        {"BLEND NORMAL", "FADEIN 2", 6, 0xFF000000u, 0xFF0000u},
        {"BLEND ADDITIVE", nullptr, 5, 0xFF404040u, 0xFF4040u},      // added to the grey
        {"BLEND ADDITIVE", "FADEIN 2", 5, 0xFF404040u, 0xBF4040u},  // half the red added
        {"BLEND NORMAL", "FADEOUT 0", 5, 0xFF404040u, 0x404040u},   // not drawn
    };
    for (const Row& r : rows) {
        e.fadingIn = e.fadingOut = false;
        e.Command(4.0f, r.blend);
        if (r.fade) e.Command(4.0f, r.fade);
        Frame(e, r.t, r.background);
        const gfx::ReadbackImage p = Picture();
        const char* label = r.fade ? r.fade : r.blend;
        EXPECT_TRUE(PixelNear(p, 100, 50, r.inside)) << label;
        EXPECT_TRUE(PixelNear(p, 115, 65, r.inside)) << label;
        EXPECT_TRUE(PixelNear(p, 99, 58, r.background & 0xFFFFFF)) << label;
        EXPECT_TRUE(PixelNear(p, 116, 58, r.background & 0xFFFFFF)) << label;
        EXPECT_TRUE(PixelNear(p, 108, 66, r.background & 0xFFFFFF)) << label;
    }
    e.Shut();
}

TEST_F(PixelChecks, ScrollMovesLeftAtItsSpeed) {
    auto& s = Find<ScrollEffect>("SCROLL_03");
    ASSERT_EQ(s.Command(0.0f, "LOAD RED 640 200"), 0);
    s.Command(0.0f, "SPEED 100");
    s.Start(0.0f);
    Frame(s, 1.0f);
    const gfx::ReadbackImage p = Picture();
    EXPECT_TRUE(PixelNear(p, 540, 200, 0xFF0000u));
    EXPECT_TRUE(PixelNear(p, 555, 215, 0xFF0000u));
    EXPECT_TRUE(PixelNear(p, 539, 205, 0x000000u));
    EXPECT_TRUE(PixelNear(p, 556, 205, 0x000000u));
    Frame(s, 7.0f);  // gone off the left edge: no wrap-around
    const gfx::ReadbackImage later = Picture();
    for (uint32_t x = 0; x < 640; x += 7) EXPECT_TRUE(PixelNear(later, x, 205, 0x000000u));
    s.image = -1;
}

// A 2 x 2 square glyph seen face on from 40 units: the carrier at the origin, the camera
// at (0, 40, 0) looking along -y with +z up and +x to the right.
TEST_F(PixelChecks, TextGlyphsShowTheirFadeAndColour) {
    SceneFile font;
    font.Object("A", {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, "glyph");
    WriteFile("data/scenesbin/block.3px", font.Bytes());
    SceneFile carrier;
    carrier.Object("PLACA", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "glyph", {0, 0, 0});
    carrier.Camera("CAM", {0, 40, 0}, SceneFile::kIdentity, 60);
    WriteFile("data/scenesbin/placa.3px", carrier.Bytes());
    WriteFile("data/texts/text_esp.txt",
              "<TEXT><ID>\"AA\"</ID><DATA>\"A\"<COLOR>1.0 0.0 0.0 </COLOR>\"A\"</DATA></TEXT>\n");
    ASSERT_EQ(LoadTextTableFile("data/texts/text_esp.txt"), 0);

    auto& f = Find<FontEffect>("FONT02");
    ASSERT_EQ(f.Command(0.0f, "LOAD BLOCK"), 0);
    auto& scene = Find<SceneEffect>("ESCENA_14");
    ASSERT_EQ(scene.Command(0.0f, "LOAD PLACA"), 0);
    auto& t = Find<TextEffect>("TEXT_05");
    ASSERT_EQ(t.Command(0.0f, "SETFONT FONT02"), 0);
    ASSERT_EQ(t.Command(0.0f, "SETTARGET ESCENA_14 PLACA"), 0);
    ASSERT_EQ(t.Command(0.0f, "SETTEXT AA"), 0);
    t.fadingIn = t.fadingOut = false;
    t.scale = 1.0f;

    // 40 tan 30 = 23.09 units across half the screen: 13.86 pixels a unit.
    const float k = 320.0f / (40.0f * 0.57735027f);
    const uint32_t ax = uint32_t(320 + 1.0f * k), bx = uint32_t(320 + 3.5f * k), y = uint32_t(240 - 1.0f * k);
    const uint32_t outside = uint32_t(320 + 2.25f * k);  // the 0.5 gap between the glyphs

    EXPECT_EQ(Frame(t, 1.0f), 1);  // no fade yet: fully transparent
    gfx::ReadbackImage p = Picture();
    EXPECT_TRUE(PixelNear(p, ax, y, 0x000000u));
    EXPECT_TRUE(PixelNear(p, bx, y, 0x000000u));

    t.Command(10.0f, "FADEIN 2");
    EXPECT_EQ(Frame(t, 11.0f), 1);
    p = Picture();
    EXPECT_TRUE(PixelNear(p, ax, y, 0x7F7F7Fu));  // alpha 127 white
    EXPECT_TRUE(PixelNear(p, bx, y, 0x7E0000u));  // alpha 126 red
    EXPECT_TRUE(PixelNear(p, outside, y, 0x000000u));
    EXPECT_TRUE(PixelNear(p, ax, uint32_t(240 + 1.0f * k), 0x000000u));  // below the line

    EXPECT_EQ(Frame(t, 13.0f), 1);
    p = Picture();
    EXPECT_TRUE(PixelNear(p, ax, y, 0xFFFFFFu));
    EXPECT_TRUE(PixelNear(p, bx, y, 0xFF0000u));
    EXPECT_TRUE(Boxes().empty());

    f.Shut();
    f.glyphScene.Clear();
    for (auto& g : f.glyphs) g = FontEffect::Glyph{};
    scene.Shut();
}

}  // namespace
}  // namespace zep::fxtest
