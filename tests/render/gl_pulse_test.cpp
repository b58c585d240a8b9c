// Pixel tests on the OpenGL device (offscreen): the render queue's pass states and the
// display set-up over what the device really offers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "render/state_cache.h"
#include "resources/tagged_text.h"

// The software GL driver leaves allocations from its generated code behind when a
// context is destroyed (the adapter probe makes one before the device exists); their
// stacks end in unmapped code, so no suppression can name them. Leaks of the rendering
// core itself are checked by the recording-device tests.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace zep {
namespace {

using namespace gfx;

class GlRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(0, InitDirect3D());
        ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, TextureFormatModeFilter, "test", false));
        ASSERT_EQ(0, InitResourceManager());
        ASSERT_EQ(0, StartShaderManager());
    }
    void TearDown() override {
        StopShaderManager();
        ShutdownResourceManager();
        CloseDevice();
        ShutdownDirect3D();
    }
};

TEST_F(GlRenderTest, OffscreenModeTableOffers640x480InBothDepths) {
    bool found16 = false, found32 = false;
    for (int i = 0; i < GetModeCount(); ++i) {
        const ModeRecord& m = GetModes()[i];
        if (m.width != 640 || m.height != 480 || !m.depthFormats || !(m.flags & kModeFlagWindowed)) continue;
        found16 |= m.bitsPerPixel == 16;
        found32 |= m.bitsPerPixel == 32;
    }
    EXPECT_TRUE(found16);
    EXPECT_TRUE(found32);
    ASSERT_NE(nullptr, GetCurrentMode());
    EXPECT_EQ(640.0f, GetTargetWidth());
    EXPECT_EQ(480.0f, GetTargetHeight());
    EXPECT_EQ(0, CheckDevice());
}

TEST_F(GlRenderTest, FullScreenAndSixteenBitDisplaysOpen) {
    struct Case {
        uint32_t bits;
        bool fullscreen;
        bool antialias;
    };
    const Case cases[] = {{32, true, false}, {16, false, false}, {16, true, true}};
    for (const Case& c : cases) {
        ShutdownResourceManager();
        CloseDevice();
        ASSERT_EQ(0, OpenDisplay(640, 480, c.bits, false, c.fullscreen, TextureFormatModeFilter, "test", c.antialias))
            << c.bits << c.fullscreen;
        EXPECT_EQ(c.bits, GetCurrentMode()->bitsPerPixel);
        EXPECT_EQ(!c.fullscreen, GetPresentParameters().windowed);
        ASSERT_EQ(0, InitResourceManager());
        Device* device = GetDevice();
        ASSERT_EQ(RESULT_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0));
        ReadbackImage image;
        ASSERT_EQ(RESULT_OK, device->ReadBackBuffer(&image));
        EXPECT_EQ(640u, image.width);
        EXPECT_EQ(480u, image.height);
        EXPECT_EQ(0xFF00FF00u, image.At(10, 10) | 0xFF000000u);
        EXPECT_EQ(640.0f, GetTargetWidth());
    }
}

TEST_F(GlRenderTest, TextureFactorAlphaWavePulsesOncePerPeriod) {
    // White scaled by the pulsing alpha, added onto black: the grey level is the alpha.
    const char* text = R"(<SHADER> <NAME> "pulse" </NAME> <PASS>
        <BLEND> <SRC> "BL_SRCALPHA" </SRC> <DST> "BL_ONE" </DST> </BLEND>
        <COLOR> <OP> "PO_SELECTARG1" </OP> <ARG1> "PA_TFACTOR" </ARG1> </COLOR>
        <ALPHA> <OP> "PO_SELECTARG1" </OP> <ARG1> "PA_TFACTOR" </ARG1> </ALPHA>
        <TFACTORCOLOR> <RGB> 1.0 1.0 1.0 </RGB> </TFACTORCOLOR>
        <TFACTORALPHA> <WAVE> <TYPE> "WF_SIN" </TYPE> <BASE> 0.5 </BASE> <AMPLITUDE> 0.5 </AMPLITUDE>
          <FREQUENCY> 2.0 </FREQUENCY> </WAVE> </TFACTORALPHA>
        <CULL> "CULL_NONE" </CULL> <ZCMP> "ALWAYS" </ZCMP> </PASS> </SHADER>)";
    TaggedDocument doc;
    ASSERT_EQ(0, ParseTagged(doc, text));
    const int32_t shader = ParseShader(*doc.root->Child(0));
    ASSERT_EQ(shader, AcquireShader("pulse"));

    // A quad over the whole view in clip space (identity view and projection).
    const MeshVertex quad[4] = {
        {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
        {1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 1, 0},
        {-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 0, 1},
        {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 1, 1},
    };
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    Device* device = GetDevice();
    ASSERT_NE(nullptr, device);

    struct Sample {
        float t;
        uint32_t grey;
    };
    // Period 0.5 s: rest at 0, top at a quarter, rest at a half, bottom at three quarters.
    const Sample samples[] = {{0.0f, 127}, {0.125f, 255}, {0.25f, 127}, {0.375f, 0}, {0.5f, 127}, {0.625f, 255}};
    for (const Sample& s : samples) {
        ASSERT_EQ(RESULT_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0));
        ASSERT_EQ(RESULT_OK, device->BeginScene());
        SetFrameTime(s.t);
        RenderItem item;
        item.shader = shader;
        item.vertices = quad;
        item.indices = indices;
        item.vertexCount = 4;
        item.triangleCount = 2;
        QueueItem(&item);
        DrawQueue();
        ASSERT_EQ(RESULT_OK, device->EndScene());
        ReadbackImage image;
        ASSERT_EQ(RESULT_OK, device->ReadBackBuffer(&image));
        ASSERT_EQ(640u, image.width);
        for (const auto& [x, y] : {std::pair{320u, 240u}, std::pair{5u, 5u}, std::pair{634u, 474u}}) {
            const uint32_t px = image.At(x, y);
            EXPECT_NEAR(double(s.grey), double((px >> 16) & 0xFF), 1.0) << "t=" << s.t << " at " << x << "," << y;
            EXPECT_NEAR(double(s.grey), double(px & 0xFF), 1.0) << "t=" << s.t;
        }
        device->Present();
    }
    ReleaseShader(shader);
}

}  // namespace
}  // namespace zep
