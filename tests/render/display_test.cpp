// Display set-up, state caches and resource manager over the recording device.
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "render/state_cache.h"
#include "render_fixture.h"

namespace zep::test {
namespace {

using namespace gfx;

class DisplayTest : public RenderTest {
protected:
    DisplayTest() { openDisplay_ = false; }
};

using CacheTest = RenderTest;
using RingTest = RenderTest;

// Counts the calls that reach the device (its front), whatever they change.
struct CallCounter final : CallHook {
    std::map<std::string, int> calls;
    void Enter(const char* op) override { ++calls[op]; }
    void Leave(const char*) override {}
};

TEST_F(CacheTest, CachedSettersSkipUnchangedValuesAndForcingSettersAlwaysCall) {
    CallCounter counter;
    GetDevice()->SetCallHook(&counter);
    // Defaults are in force: CULLMODE counter-clockwise, stage 0 COLOROP modulate.
    SetRenderStateCached(RS_CULLMODE, CULL_CCW);
    SetStageStateCached(0, TSS_COLOROP, TOP_MODULATE);
    EXPECT_EQ(0, counter.calls["SetRenderState"]);
    EXPECT_EQ(0, counter.calls["SetTextureStageState"]);

    SetRenderStateCached(RS_CULLMODE, CULL_NONE);
    SetRenderStateCached(RS_CULLMODE, CULL_NONE);
    SetStageStateCached(3, TSS_ADDRESSU, TADDRESS_CLAMP);
    SetStageStateCached(3, TSS_ADDRESSU, TADDRESS_CLAMP);
    EXPECT_EQ(1, counter.calls["SetRenderState"]);
    EXPECT_EQ(1, counter.calls["SetTextureStageState"]);
    EXPECT_EQ(CULL_NONE, device().RenderState(RS_CULLMODE));
    EXPECT_EQ(TADDRESS_CLAMP, device().StageState(3, TSS_ADDRESSU));

    ForceRenderState(RS_CULLMODE, CULL_NONE);
    ForceRenderState(RS_CULLMODE, CULL_NONE);
    ForceStageState(3, TSS_ADDRESSU, TADDRESS_CLAMP);
    EXPECT_EQ(3, counter.calls["SetRenderState"]);
    EXPECT_EQ(2, counter.calls["SetTextureStageState"]);
    // The device itself passes on only what changed.
    EXPECT_EQ(1u, device().CountOf("SetRenderState"));
    EXPECT_EQ(1u, device().CountOf("SetTextureStageState"));
    GetDevice()->SetCallHook(nullptr);
}

TEST_F(CacheTest, DefaultsReachTheDeviceAndResetReappliesThem) {
    struct Row {
        RenderStateType state;
        uint32_t value;
    };
    const Row rows[] = {
        {RS_ZENABLE, 1},           {RS_CULLMODE, CULL_CCW},   {RS_ZFUNC, CMP_LESSEQUAL},
        {RS_SRCBLEND, BLEND_ONE},  {RS_DESTBLEND, BLEND_ZERO}, {RS_ALPHAFUNC, CMP_ALWAYS},
        {RS_FOGEND, FloatBits(1.0f)}, {RS_TEXTUREFACTOR, 0xFFFFFFFFu}, {RS_COLORWRITEENABLE, 15},
        {RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1}, {RS_AMBIENTMATERIALSOURCE, MCS_COLOR2},
        {RS_POINTSIZE, FloatBits(1.0f)}, {RS_BLENDOP, BLENDOP_ADD},
    };
    for (const Row& r : rows) EXPECT_EQ(r.value, device().RenderState(r.state)) << r.state;
    EXPECT_EQ(TOP_MODULATE, device().StageState(0, TSS_COLOROP));
    EXPECT_EQ(TOP_SELECTARG1, device().StageState(0, TSS_ALPHAOP));
    EXPECT_EQ(TOP_DISABLE, device().StageState(5, TSS_COLOROP));
    EXPECT_EQ(TA_TEMP, device().StageState(7, TSS_COLORARG0));

    // Change states, lose the device, then come back through a reset.
    SetRenderStateCached(RS_CULLMODE, CULL_NONE);
    SetStageStateCached(0, TSS_COLOROP, TOP_ADD);
    device().cooperativeLevel = ERR_DEVICELOST;
    EXPECT_EQ(-1, CheckDevice());
    device().cooperativeLevel = ERR_DEVICENOTRESET;
    device().ClearCalls();
    EXPECT_EQ(0, CheckDevice());
    EXPECT_EQ(1u, device().CountOf("Reset"));
    EXPECT_EQ(CULL_CCW, device().RenderState(RS_CULLMODE));
    EXPECT_EQ(TOP_MODULATE, device().StageState(0, TSS_COLOROP));
    EXPECT_EQ(CULL_CCW, CachedRenderState(RS_CULLMODE));
    EXPECT_EQ(0, CheckDevice());

    device().cooperativeLevel = ERR_DEVICENOTRESET;
    device().failing.insert("Reset");
    EXPECT_EQ(-1, CheckDevice());
}

// A table of modes, all qualifying apart from their stated differences.
struct ModeRow {
    uint32_t width, height, refresh;
    Format format;
    bool onlyD16;  // depth formats: D16 alone
};

std::vector<ModeRow> g_rows;

void ShapeAdapter(RecordingBackend& d) {
    d.modes.clear();
    for (const ModeRow& r : g_rows) d.modes.push_back({r.width, r.height, r.refresh, r.format});
    d.answerCheck = [](const CheckQuery& q) -> Result {
        if (q.kind == CheckKind::MultiSample) return ERR_NOTAVAILABLE;
        if (q.kind == CheckKind::DeviceFormat && q.usage == USAGE_DEPTHSTENCIL) {
            for (size_t i = 0; i < g_rows.size(); ++i) {
                if (g_rows[i].format == q.adapterFormat && g_rows[i].onlyD16) {
                    return q.format == FMT_D16 ? RESULT_OK : ERR_NOTAVAILABLE;
                }
            }
        }
        return RESULT_OK;
    };
}

TEST_F(DisplayTest, ModeChoicePrefersTheHighestRateThenTableOrder) {
    struct Case {
        std::vector<ModeRow> modes;
        bool needStencil;
        int expected;
    };
    const Case cases[] = {
        {{{640, 480, 60, FMT_X8R8G8B8, false}, {640, 480, 85, FMT_X8R8G8B8, false}}, false, 1},
        {{{640, 480, 75, FMT_X8R8G8B8, false}, {640, 480, 75, FMT_X8R8G8B8, false}}, false, 0},
        {{{800, 600, 85, FMT_X8R8G8B8, false}, {640, 480, 60, FMT_X8R8G8B8, false}}, false, 1},
        {{{640, 480, 85, FMT_R5G6B5, false}, {640, 480, 60, FMT_X8R8G8B8, false}}, false, 1},
        // A stencil request refuses a mode offering only D16.
        {{{640, 480, 60, FMT_A8R8G8B8, true}}, true, -1},
        {{{640, 480, 60, FMT_A8R8G8B8, true}}, false, 0},
    };
    for (const Case& c : cases) {
        g_rows = c.modes;
        ShutdownDirect3D();
        AdapterSetup() = ShapeAdapter;
        ASSERT_EQ(0, InitDirect3D());
        EXPECT_EQ(c.expected, ChooseMode(640, 480, 32, c.needStencil, true, nullptr));
    }
}

TEST_F(DisplayTest, EnumerationFillsBitsFlagsAndDepthFormats) {
    g_rows = {{640, 480, 60, FMT_R5G6B5, true}, {640, 480, 60, FMT_X8R8G8B8, false}};
    ShutdownDirect3D();
    AdapterSetup() = ShapeAdapter;
    ASSERT_EQ(0, InitDirect3D());
    ASSERT_EQ(2, GetModeCount());
    const ModeRecord* m = GetModes();
    EXPECT_EQ(16u, m[0].bitsPerPixel);
    EXPECT_EQ(1u << 4, m[0].depthFormats);  // D16 only
    EXPECT_EQ(32u, m[1].bitsPerPixel);
    EXPECT_EQ(0x7Fu, m[1].depthFormats);
    EXPECT_EQ(kModeFlagFullscreen | kModeFlagWindowed, m[1].flags);  // no multisampling
    EXPECT_EQ(1u, m[1].modeIndex);
}

TEST_F(DisplayTest, MissingModeShowsTheRequirement) {
    EXPECT_EQ(-1, OpenDisplay(1280, 1024, 32, false, true, nullptr, "A8R8G8B8 or A4R4G4B4", false));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("Requested mode 1280x1024x32 (Fullscreen=TRUE) (A8R8G8B8 or A4R4G4B4) not available", Boxes()[0]);
    EXPECT_EQ(nullptr, GetDevice());
}

TEST_F(DisplayTest, AntialiasWithoutSupportCreatesThePlainDeviceSilently) {
    g_rows = {{640, 480, 60, FMT_X8R8G8B8, false}};
    ShutdownDirect3D();
    AdapterSetup() = ShapeAdapter;
    ASSERT_EQ(0, InitDirect3D());
    ASSERT_EQ(0, OpenDisplay(640, 480, 32, false, true, TextureFormatModeFilter, "x", true));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(MULTISAMPLE_NONE, device().LastPresentParameters().multiSampleType);
    EXPECT_EQ(0, GetCurrentModeIndex());
    CloseDevice();
    EXPECT_EQ(-1, GetCurrentModeIndex());
}

TEST_F(DisplayTest, PresentParametersForWindowAndFullScreen) {
    // Windowed: desktop format, default interval. Full screen: the mode's format and size.
    ASSERT_EQ(0, OpenDisplay(640, 480, 16, false, false, nullptr, "x", true));
    PresentParameters pp = device().LastPresentParameters();
    EXPECT_EQ(FMT_X8R8G8B8, pp.backBufferFormat);  // the desktop's
    EXPECT_TRUE(pp.windowed);
    EXPECT_EQ(PRESENT_INTERVAL_DEFAULT, pp.presentationInterval);
    EXPECT_EQ(FMT_D32, pp.autoDepthStencilFormat);
    EXPECT_EQ(MULTISAMPLE_4_SAMPLES, pp.multiSampleType);
    CloseDevice();

    device().ClearCalls();
    ASSERT_EQ(0, OpenDisplay(640, 480, 16, false, true, nullptr, "x", false));
    pp = device().LastPresentParameters();
    EXPECT_EQ(FMT_R5G6B5, pp.backBufferFormat);
    EXPECT_FALSE(pp.windowed);
    EXPECT_EQ(PRESENT_INTERVAL_ONE, pp.presentationInterval);
    EXPECT_EQ(640u, pp.backBufferWidth);
    EXPECT_EQ(480u, pp.backBufferHeight);
}

TEST_F(RingTest, RingLocksRewindWithDiscardAndRefuseOversizedRequests) {
    const int32_t vb = GetSharedVertexBuffer();
    ASSERT_NE(-1, vb);
    void* p = nullptr;
    // Bring the write position to 50 bytes before the end.
    ASSERT_EQ(0, LockVertices(vb, kSharedVertexBufferBytes - 50, &p));
    UnlockVertices(vb);
    device().ClearCalls();
    EXPECT_EQ(0, LockVertices(vb, 100, &p));
    EXPECT_EQ(100, GetVertexWritePosition(vb));
    const auto locks = device().CallsOf("VertexBuffer.Lock");
    ASSERT_EQ(1u, locks.size());
    EXPECT_EQ(0u, locks[0].args[1]);                // offset
    EXPECT_EQ(100u, locks[0].args[2]);              // size
    EXPECT_EQ(uint32_t{LOCK_DISCARD}, locks[0].args[3]);
    UnlockVertices(vb);

    EXPECT_EQ(100, LockVertices(vb, 36, &p));       // fits: no-overwrite, no rewind
    EXPECT_EQ(uint32_t{LOCK_NOOVERWRITE}, device().CallsOf("VertexBuffer.Lock").back().args[3]);
    UnlockVertices(vb);

    EXPECT_EQ(-1, LockVertices(vb, kSharedVertexBufferBytes + 1, &p));
    EXPECT_EQ(136, GetVertexWritePosition(vb));
    const int32_t ib = GetSharedIndexBuffer();
    EXPECT_EQ(-1, LockIndices(ib, kSharedIndexBufferBytes + 2, &p));
    EXPECT_EQ(0, GetIndexWritePosition(ib));
    EXPECT_EQ(-1, LockVertices(-1, 4, &p));
}

// Sizes from effect commands can be anything: past the 32-bit range a size or a position
// saturates, and a negative or NaN size is empty; the device refuses both and keeps the
// viewport it had.
TEST_F(RingTest, Viewport640OfHugeOrInvalidSizesKeepsTheViewport) {
    SetViewport640(0, 0, 320, 240);
    const Viewport before = GetDevice()->State().viewport;
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {1e12f, -1e12f, inf, std::numeric_limits<float>::quiet_NaN()}) {
        SetViewport640(0, 0, v, v);
        if (v > 0) SetViewport640(v, v, 10, 10);
        const Viewport now = GetDevice()->State().viewport;
        EXPECT_EQ((std::vector<uint32_t>{before.x, before.y, before.width, before.height}),
                  (std::vector<uint32_t>{now.x, now.y, now.width, now.height}))
            << v;
    }
}

TEST_F(RingTest, Viewport640ScalesToTheRenderTarget) {
    ASSERT_EQ(0, InitRenderTargetStack());
    const int32_t rt = CreateRenderTexture(512, 512, FMT_A8R8G8B8);
    const int32_t depth = CreateDepthSurface(512, 512, FMT_A8R8G8B8);
    ASSERT_NE(-1, rt);
    ASSERT_NE(-1, depth);
    EXPECT_EQ(nullptr, GetResourceSurface(rt));
    EXPECT_EQ(nullptr, GetResourceTexture(depth));
    ASSERT_EQ(0, PushRenderTarget(rt, depth));
    EXPECT_EQ(512.0f, GetTargetWidth());
    SetViewport640(0, 0, 640, 480);
    const Viewport& vp = GetDevice()->State().viewport;
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 512, 512}), (std::vector<uint32_t>{vp.x, vp.y, vp.width, vp.height}));
    EXPECT_EQ(0, PopRenderTarget());
    EXPECT_EQ(640.0f, GetTargetWidth());
    EXPECT_EQ(480u, static_cast<uint32_t>(ScaleY(480.0f)));

    // A push without a texture fails but stays on the stack, so its pop restores.
    EXPECT_EQ(-1, PushRenderTarget(-1, -1));
    EXPECT_EQ(0, PopRenderTarget());
    ReleaseResource(rt);
    ReleaseResource(depth);
    ClearRenderTargetStack();
}

}  // namespace
}  // namespace zep::test
