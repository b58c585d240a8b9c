// Pixel tests on the OpenGL device (offscreen): the render queue's pass states and the
// display set-up over what the device really offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/window/main_window.h"
#include "render/display.h"
#include "render/resource_manager.h"
#include "render/shader_manager.h"
#include "render/shader_script.h"
#include "render/state_cache.h"
#include "render/texture_manager.h"
#include "render_fixture.h"
#include "resources/tagged_text.h"
#include "resources/vfs.h"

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

// A data tree of its own for pictures, entered for the test's duration.
class PictureTree {
public:
    explicit PictureTree(const char* name)
        : previous_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        VfsInit();
    }
    ~PictureTree() {
        VfsShutdown();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path previous_, dir_;
};

TEST_F(GlRenderTest, PicturesCoverExactlyTheirPixelsAcrossTiles) {
    PictureTree tree("zep_render_gl_");
    test::WriteTga("data/images/wide.tga", 300, 200, false, 0xFF20C040u);
    test::WriteTga("data/images/glass.tga", 16, 16, true, 0x80FFFFFFu);
    ASSERT_EQ(0, InitImageManager());
    const int32_t wide = LoadImage("data/images/wide.tga");
    const int32_t glass = LoadImage("data/images/glass.tga");
    ASSERT_NE(-1, wide);
    ASSERT_NE(-1, glass);

    Device* device = GetDevice();
    ASSERT_EQ(RESULT_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0));
    ASSERT_EQ(RESULT_OK, device->BeginScene());
    DrawImage(wide, 10, 20, false, 0xFFFFFFFFu);
    DrawImage(glass, 400, 300, false, 0xFFFFFFFFu);   // half-transparent white over black
    DrawImage(wide, 400, 100, true, 0x80FFFFFFu);     // additive at half strength
    ASSERT_EQ(RESULT_OK, device->EndScene());
    ReadbackImage image;
    ASSERT_EQ(RESULT_OK, device->ReadBackBuffer(&image));
    device->Present();

    // The picture becomes R5G6B5: green 0xC0 and blue 0x40 survive, red 0x20 too.
    struct Probe {
        uint32_t x, y;
        uint32_t rgb;
    };
    const Probe probes[] = {
        {10, 20, 0x20C040},  {9, 20, 0x000000},   {10, 19, 0x000000},  {309, 219, 0x20C040},
        {310, 219, 0x000000}, {309, 220, 0x000000}, {265, 100, 0x20C040}, {266, 100, 0x20C040},
        {400, 300, 0x808080}, {415, 315, 0x808080}, {416, 315, 0x000000}, {450, 150, 0x106020},
    };
    for (const Probe& p : probes) {
        const uint32_t px = image.At(p.x, p.y);
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(double((p.rgb >> shift) & 0xFF), double((px >> shift) & 0xFF), 6.0)
                << p.x << "," << p.y << " got " << std::hex << px;
        }
    }
    ShutdownImageManager();
}

// A triangle over the middle of the view, in clip space (identity view and projection).
RenderItem MiddleTriangle(int32_t shader, MeshVertex (&v)[3], uint16_t (&indices)[3], uint32_t colour) {
    v[0] = {-0.5f, -0.5f, 0.5f, 0, 0, -1, colour, 0, 0};
    v[1] = {0.0f, 0.5f, 0.5f, 0, 0, -1, colour, 0, 0};
    v[2] = {0.5f, -0.5f, 0.5f, 0, 0, -1, colour, 0, 0};
    indices[0] = 0;
    indices[1] = 1;
    indices[2] = 2;
    RenderItem item;
    item.shader = shader;
    item.vertices = v;
    item.indices = indices;
    item.vertexCount = 3;
    item.triangleCount = 1;
    return item;
}

uint32_t DrawAndProbeMiddle(RenderItem& item) {
    Device* device = GetDevice();
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    QueueItem(&item);
    DrawQueue();
    device->EndScene();
    ReadbackImage image;
    device->ReadBackBuffer(&image);
    return image.At(320, 240);
}

// The built-in shader has no texture: its texture argument reads white, so what is drawn
// with it shows the vertex colour unlit, and the material colour lit.
TEST_F(GlRenderTest, NullShaderShowsTheVertexOrMaterialColour) {
    const int32_t null = FindShader("NULL");
    ASSERT_NE(-1, null);
    MeshVertex v[3];
    uint16_t indices[3];
    for (uint32_t colour : {0xFFFFFFFFu, 0xFFFF0000u}) {
        RenderItem item = MiddleTriangle(null, v, indices, colour);
        EXPECT_EQ(colour, DrawAndProbeMiddle(item)) << std::hex << colour;
    }
    // Lit by a white light from the viewer, the vertex colours give way to the material.
    Device* device = GetDevice();
    Light light{};
    light.type = LIGHT_DIRECTIONAL;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, 1};
    ASSERT_EQ(RESULT_OK, device->SetLight(0, &light));
    ASSERT_EQ(RESULT_OK, device->LightEnable(0, true));
    SetRenderStateCached(RS_LIGHTING, 1);
    Shader* shader = GetShader(null);
    ASSERT_NE(nullptr, shader);
    const float green[4] = {0, 1, 0, 1};
    std::copy(std::begin(green), std::end(green), shader->passes[0].material.diffuse);
    RenderItem item = MiddleTriangle(null, v, indices, 0xFFFFFFFFu);
    EXPECT_EQ(0xFF00FF00u, DrawAndProbeMiddle(item));
    SetRenderStateCached(RS_LIGHTING, 0);
}

// Antialiasing chosen and granted draws 3D edges smoothed; not chosen, there is no
// multisampled back buffer at all.
TEST_F(GlRenderTest, AntialiasingChosenSmoothsEdgesAndOffHasNoMultisampleBuffer) {
    for (bool antialias : {true, false}) {
        SCOPED_TRACE(antialias);
        StopShaderManager();
        ShutdownResourceManager();
        CloseDevice();
        ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, TextureFormatModeFilter, "test", antialias));
        ASSERT_EQ(0, InitResourceManager());
        ASSERT_EQ(0, StartShaderManager());
        Surface* back = nullptr;
        ASSERT_EQ(RESULT_OK, GetDevice()->GetRenderTarget(&back));
        EXPECT_EQ(antialias ? MULTISAMPLE_4_SAMPLES : MULTISAMPLE_NONE, back->Desc().multiSampleType);
        back->Release();
        EXPECT_EQ(antialias ? 1u : 0u, GetDevice()->State().renderStates[RS_MULTISAMPLEANTIALIAS]);
        MeshVertex v[3];
        uint16_t indices[3];
        RenderItem item = MiddleTriangle(FindShader("NULL"), v, indices, 0xFFFFFFFFu);
        DrawAndProbeMiddle(item);
        ReadbackImage image;
        ASSERT_EQ(RESULT_OK, GetDevice()->ReadBackBuffer(&image));
        int intermediate = 0;
        for (uint32_t p : image.pixels) intermediate += p != 0xFF000000u && p != 0xFFFFFFFFu;
        if (antialias) EXPECT_GT(intermediate, 100);
        else EXPECT_EQ(0, intermediate);
    }
}

// A picture whose size is not a multiple of the 256-pixel tiles is filtered at its edges
// (more so on a scaled back buffer): the tile's texels beyond the picture must repeat its
// edge, or the last row and column blend with whatever those texels held (a faint line).
TEST_F(GlRenderTest, PicturesWithAlphaKeepTheirEdgesAtEveryScale) {
    PictureTree tree("zep_render_edge_");
    test::WriteTga("data/images/band.tga", 300, 96, true, 0xFFFFFFFFu);  // opaque white, with an alpha channel
    const struct {
        uint32_t width, height;
    } sizes[] = {{640, 480}, {800, 600}, {720, 540}};
    for (const auto& size : sizes) {
        // The 640 x 480 display on a back buffer of the window's size, as headless runs
        // with --size have it.
        ShutdownResourceManager();
        CloseDevice();
        SetDisplayWindow(nullptr);
        DestroyMainWindow();
        ASSERT_EQ(0, CreateHiddenWindow(size.width, size.height));
        SetDisplayWindow(MainWindow());
        ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, TextureFormatModeFilter, "test", false));
        ASSERT_EQ(0, InitResourceManager());
        ASSERT_EQ(0, InitImageManager());
        ASSERT_EQ(float(size.width), GetTargetWidth());
        const int32_t band = LoadImage("data/images/band.tga");
        ASSERT_NE(-1, band);
        Device* device = GetDevice();
        ASSERT_EQ(RESULT_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0));
        ASSERT_EQ(RESULT_OK, device->BeginScene());
        DrawImage(band, 20, 100, false, 0xFFFFFFFFu);
        ASSERT_EQ(RESULT_OK, device->EndScene());
        ReadbackImage image;
        ASSERT_EQ(RESULT_OK, device->ReadBackBuffer(&image));
        device->Present();
        ShutdownImageManager();
        // The picture's quad runs from (19.5, 99.5) to (319.5, 195.5) in the virtual screen
        // and covers the pixels whose centres lie inside it: its last pixel row and column
        // on this back buffer, and the first ones past it.
        const double sx = size.width / 640.0, sy = size.height / 480.0;
        const uint32_t lastX = uint32_t(std::ceil(319.5 * sx)) - 1, lastY = uint32_t(std::ceil(195.5 * sy)) - 1;
        const uint32_t midX = uint32_t(170 * sx), midY = uint32_t(148 * sy);
        const struct {
            uint32_t x, y, grey;
        } probes[] = {{midX, lastY, 255}, {lastX, midY, 255}, {lastX, lastY, 255},
                      {midX, lastY + 1, 0},  {lastX + 1, midY, 0}};
        for (const auto& p : probes) {
            const uint32_t px = image.At(p.x, p.y);
            for (int shift : {16, 8, 0})
                EXPECT_EQ(p.grey, (px >> shift) & 0xFF)
                    << size.width << "x" << size.height << " at " << p.x << "," << p.y << " got " << std::hex << px;
        }
    }
    ShutdownResourceManager();
    CloseDevice();
    SetDisplayWindow(nullptr);
    DestroyMainWindow();
    ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, false, TextureFormatModeFilter, "test", false));
    ASSERT_EQ(0, InitResourceManager());
}

}  // namespace
}  // namespace zep
