// Pixel tests of render targets, copies, dynamic buffers, reset and the adapter answers.
#include <SDL2/SDL.h>

#include "platform/gfx/gl_device.h"
#include "tests/gfx/gl_fixture.h"

namespace zep::gfx::test {
namespace {

// Draws flat quads through the GL device, reads the picture back and compares single pixels and
// result codes. Tests on the GlTest fixture share its device and last read image, so a draw shows
// in the image only after a read. Quad corners sit half a pixel before whole numbers, which makes
// a quad from -0.5 to 31.5 cover pixels 0 to 31. Objects bound to the device are unbound before
// their last release. The window and adapter tests create a device of their own.
TEST_F(GlTest, RenderTextureIsDrawnBackUnflipped) {
    // The render-texture formats of both back-buffer depths.
    for (Format format : {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5}) {
        SCOPED_TRACE(format);
        Texture* rt = nullptr;
        ASSERT_EQ(dev->CreateTexture(512, 512, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, &rt), RESULT_OK);
        // Nothing below releases the texture: the fixture's list keeps the pointer.
        textures.push_back(rt);
        Surface* depth = nullptr;
        ASSERT_EQ(dev->CreateDepthStencilSurface(512, 512, FMT_D16, MULTISAMPLE_NONE, &depth), RESULT_OK);
        Surface *oldColour = nullptr, *oldDepth = nullptr, *level = nullptr;
        // These two calls hand out references. They keep the first targets reachable for the
        // switch back below, and each needs its own Release.
        ASSERT_EQ(dev->GetRenderTarget(&oldColour), RESULT_OK);
        ASSERT_EQ(dev->GetDepthStencilSurface(&oldDepth), RESULT_OK);
        ASSERT_EQ(rt->GetSurfaceLevel(0, &level), RESULT_OK);
        ASSERT_EQ(dev->SetRenderTarget(level, depth), RESULT_OK);
        // Setting a target also sets the viewport to the target's full size, so no SetViewport
        // call is needed here or after switching back.
        Viewport vp;
        dev->GetViewport(&vp);
        EXPECT_EQ(vp.width, 512u);
        EXPECT_EQ(vp.height, 512u);

        Plain(0xFF000000u);
        // Only two opposite quarters are coloured. A picture flipped top to bottom would show
        // black at (10, 10) and green at (300, 10), so the four reads below tell the two apart.
        Quad(-0.5f, -0.5f, 255.5f, 255.5f, 0.0f, 0xFFFF0000u);    // top left red
        Quad(255.5f, 255.5f, 511.5f, 511.5f, 0.0f, 0xFF00FF00u);  // bottom right green

        // The texture must stop being the target before it is drawn from, since GL leaves reading
        // a texture that is being rendered to undefined.
        ASSERT_EQ(dev->SetRenderTarget(oldColour, oldDepth), RESULT_OK);
        dev->GetViewport(&vp);
        EXPECT_EQ(vp.width, 640u);
        // Blue appears nowhere in the texture, so the pixel at x = 600 shows that the 512 wide
        // quad ended where it should.
        Plain(0xFF0000FFu);
        dev->SetTexture(0, rt);
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        // 512 pixels for 512 texels, so pixel and texel positions agree; the rows below the back
        // buffer's edge are cut off.
        Quad(-0.5f, -0.5f, 511.5f, 511.5f, 0.0f, 0xFFFFFFFFu);
        Read();
        // Each channel is either 0 or 255, so the values survive the trip through 5 and 6 bit
        // channels exactly, and the same numbers hold for the three formats.
        EXPECT_EQ(image.At(10, 10), 0xFFFF0000u);
        EXPECT_EQ(image.At(300, 300), 0xFF00FF00u);
        EXPECT_EQ(image.At(300, 10), 0xFF000000u);
        EXPECT_EQ(image.At(10, 300), 0xFF000000u);
        EXPECT_EQ(image.At(479, 479), 0xFF00FF00u);
        EXPECT_EQ(image.At(600, 10), 0xFF0000FFu);
        dev->SetTexture(0, nullptr);
        level->Release();
        oldColour->Release();
        oldDepth->Release();
        depth->Release();
    }
}

TEST_F(GlTest, SetRenderTargetRefusesWhatCannotBeATarget) {
    // Asked for by size and texels alone, without the render-target usage that the test above
    // passes.
    Texture* plain = MakeTexture(4, 4, std::vector<uint32_t>(16, 0));
    Surface* level = nullptr;
    ASSERT_EQ(plain->GetSurfaceLevel(0, &level), RESULT_OK);
    EXPECT_EQ(dev->SetRenderTarget(level, nullptr), ERR_INVALIDCALL);
    level->Release();
    // The previous target still draws.
    Plain(0xFF00FF00u);
    EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
}

TEST_F(GlTest, CopyRectsFromSystemMemoryToManaged) {
    Texture *sys = nullptr, *managed = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys), RESULT_OK);
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &managed), RESULT_OK);
    textures.push_back(sys);
    textures.push_back(managed);
    LockedRect lr;
    ASSERT_EQ(sys->LockRect(0, &lr, nullptr, 0), RESULT_OK);
    // 8 texels of 4 bytes, with no padding between rows; the loop below relies on that when it
    // fills 64 texels in one run.
    EXPECT_EQ(lr.pitch, 32);
    // Index 32 is the start of row 4, so rows 0 to 3 are red and rows 4 to 7 blue.
    for (int i = 0; i < 64; ++i) static_cast<uint32_t*>(lr.bits)[i] = i < 32 ? 0xFFFF0000u : 0xFF0000FFu;
    ASSERT_EQ(sys->UnlockRect(0), RESULT_OK);
    Surface *from = nullptr, *to = nullptr;
    sys->GetSurfaceLevel(0, &from);
    managed->GetSurfaceLevel(0, &to);
    // No rectangles and a count of 0 copy the whole surface.
    ASSERT_EQ(dev->CopyRects(from, nullptr, 0, to, nullptr), RESULT_OK);
    // A rectangle to a point: the top-left 2x2 red block over the bottom-right corner.
    Rect r{0, 0, 2, 2};
    Point at{6, 6};
    ASSERT_EQ(dev->CopyRects(from, &r, 1, to, &at), RESULT_OK);
    // Nine texels wide on a surface of eight: the call is refused, not clipped.
    Rect outside{0, 0, 9, 2};
    EXPECT_EQ(dev->CopyRects(from, &outside, 1, to, nullptr), ERR_INVALIDCALL);
    from->Release();
    to->Release();

    Plain();
    dev->SetTexture(0, managed);
    dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    // Point sampling keeps neighbouring texels from blending at the edge between red and blue.
    dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0.0f, 0xFFFFFFFFu);
    Read();
    EXPECT_EQ(image.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.At(0, 7), 0xFF0000FFu);
    // The copied block covers texels 6 and 7 both ways. Red here and blue at (5, 5) show that it
    // landed at the given point and did not spread.
    EXPECT_EQ(image.At(6, 6), 0xFFFF0000u);
    EXPECT_EQ(image.At(5, 5), 0xFF0000FFu);
}

TEST_F(GlTest, DynamicBuffersDrawFromTheirRingOffsets) {
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // Room for two quads of four vertices each.
    ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(ScreenVertex), USAGE_WRITEONLY | USAGE_DYNAMIC, FVF_SCREEN,
                                      POOL_DEFAULT, &vb),
              RESULT_OK);
    // Room for 12 indices of 2 bytes. Only the second half is filled, so that the draws must
    // honour a start index other than 0.
    ASSERT_EQ(dev->CreateIndexBuffer(12 * 2, USAGE_WRITEONLY | USAGE_DYNAMIC, FMT_INDEX16, POOL_DEFAULT, &ib),
              RESULT_OK);
    // Writes four corners clockwise from the top left, 32 pixels high; v must have room for four
    // vertices.
    auto quad = [](float x0, float x1, uint32_t c, ScreenVertex* v) {
        v[0] = {x0, -0.5f, 0, 1, c, 0, 0};
        v[1] = {x1, -0.5f, 0, 1, c, 0, 0};
        v[2] = {x1, 31.5f, 0, 1, c, 0, 0};
        v[3] = {x0, 31.5f, 0, 1, c, 0, 0};
    };
    void* p = nullptr;
    // First quad with a discard lock, the second behind it without overwriting.
    ASSERT_EQ(vb->Lock(0, 4 * sizeof(ScreenVertex), &p, LOCK_DISCARD), RESULT_OK);
    quad(-0.5f, 31.5f, 0xFFFF0000u, static_cast<ScreenVertex*>(p));
    EXPECT_EQ(vb->Lock(0, 4, &p, 0), ERR_INVALIDCALL);  // already locked
    ASSERT_EQ(vb->Unlock(), RESULT_OK);
    // Offset and size are in bytes. Vertices 4 to 7 are written while the first quad must stay as
    // it is, because the first case below still draws it.
    ASSERT_EQ(vb->Lock(4 * sizeof(ScreenVertex), 4 * sizeof(ScreenVertex), &p, LOCK_NOOVERWRITE), RESULT_OK);
    quad(63.5f, 95.5f, 0xFF00FF00u, static_cast<ScreenVertex*>(p));
    ASSERT_EQ(vb->Unlock(), RESULT_OK);
    EXPECT_EQ(vb->Lock(8 * sizeof(ScreenVertex), 1, &p, LOCK_NOOVERWRITE), ERR_INVALIDCALL);  // past the end
    // Bytes 12 to 23 hold indices 6 to 11, which is why the draws start at index 6.
    ASSERT_EQ(ib->Lock(12, 12, &p, LOCK_NOOVERWRITE), RESULT_OK);
    // Counted from 0 for both quads: the base given to SetIndices moves them, so with base 4 index
    // 2 fetches vertex 6.
    const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    std::memcpy(p, idx, sizeof idx);
    ASSERT_EQ(ib->Unlock(), RESULT_OK);

    Plain();
    dev->SetVertexShader(FVF_SCREEN);
    dev->SetStreamSource(0, vb, sizeof(ScreenVertex));
    struct Case {
        uint32_t base;
        uint32_t x;  // the pixel that the drawn quad covers
        uint32_t colour;
    } cases[] = {{0, 10, 0xFFFF0000u}, {4, 70, 0xFF00FF00u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // Clears away the quad of the case before, or the check for black at its place would fail.
        dev->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev->SetIndices(ib, c.base);
        // Lowest index 0, four vertices, start at index 6, two triangles.
        ASSERT_EQ(dev->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 6, 2), RESULT_OK);
        Read();
        EXPECT_EQ(image.At(c.x, 10), c.colour);
        // Looks where the other quad would be: x = 70 for base 0, x = 10 for base 4. A base that
        // was ignored would leave colour there.
        EXPECT_EQ(image.At(c.base ? 10 : 70, 10), 0xFF000000u);
    }
    // Two triangles from index 7 need indices 7 to 12, and the last one is 11.
    EXPECT_EQ(dev->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 7, 2), ERR_INVALIDCALL);  // indices past the end
    // Stream and indices are unbound first, so the device no longer refers to the buffers when the
    // test gives them up.
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(GlTest, ResetResizesTheBackBufferAndRestoresInitialStates) {
    // Moves the state away from its initial 0, so that the 0 read after Reset can only come from
    // Reset.
    dev->SetRenderState(RS_LIGHTING, 1);
    // Works on a copy; the fixture's own parameters keep their size.
    PresentParameters p = params;
    p.backBufferWidth = 320;
    p.backBufferHeight = 240;
    ASSERT_EQ(dev->Reset(&p), RESULT_OK);
    uint32_t v = 0;
    dev->GetRenderState(RS_LIGHTING, &v);
    EXPECT_EQ(v, 0u);
    Plain(0xFF336699u);
    Read();
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    // The last pixel of the new size: the clear must reach the far corner of the resized buffer.
    EXPECT_EQ(image.At(319, 239), 0xFF336699u);
    EXPECT_EQ(dev->TestCooperativeLevel(), RESULT_OK);
}

// GL hands the names of deleted objects out again: a buffer or texture made after another
// was released must draw from its own data, not from what was bound under its name.
TEST_F(GlTest, ObjectsMadeAfterReleasedOnesDrawTheirOwnData) {
    // Every pass frees its three objects at the end, so the next pass may get the same GL names
    // with another colour. A binding remembered by name would then show the colour of the pass
    // before.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t colour : colours) {
        SCOPED_TRACE(colour);
        VertexBuffer* vb = nullptr;
        ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(ScreenVertex), USAGE_WRITEONLY, FVF_SCREEN, POOL_DEFAULT, &vb),
                  RESULT_OK);
        void* p = nullptr;
        // Size 0 locks the whole buffer.
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), RESULT_OK);
        auto* v = static_cast<ScreenVertex*>(p);
        v[0] = {-0.5f, -0.5f, 0, 1, colour, 0, 0};
        v[1] = {31.5f, -0.5f, 0, 1, colour, 1, 0};
        v[2] = {-0.5f, 31.5f, 0, 1, colour, 0, 1};
        v[3] = {31.5f, 31.5f, 0, 1, colour, 1, 1};
        ASSERT_EQ(vb->Unlock(), RESULT_OK);
        IndexBuffer* ib = nullptr;
        ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, &ib), RESULT_OK);
        ASSERT_EQ(ib->Lock(0, 0, &p, 0), RESULT_OK);
        // The vertices run left to right, then top to bottom, so the second triangle is 2, 1, 3 to
        // keep the winding of the first.
        const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, indices, sizeof indices);
        ASSERT_EQ(ib->Unlock(), RESULT_OK);
        Texture* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), RESULT_OK);
        LockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), RESULT_OK);
        // The opposite colour, opaque: red 0xFFFF0000 gives cyan 0xFF00FFFF. The textured draw
        // therefore cannot pass by showing the vertex colour.
        const uint32_t texel = ~colour | 0xFF000000u;
        std::memcpy(lr.bits, &texel, 4);
        ASSERT_EQ(t->UnlockRect(0), RESULT_OK);

        Plain();
        dev->SetVertexShader(FVF_SCREEN);
        dev->SetStreamSource(0, vb, sizeof(ScreenVertex));
        dev->SetIndices(ib, 0);
        ASSERT_EQ(dev->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), RESULT_OK);
        EXPECT_EQ(Pixel(10, 10), colour);
        dev->SetTexture(0, t);
        dev->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        ASSERT_EQ(dev->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), RESULT_OK);
        EXPECT_EQ(Pixel(10, 10), texel);
        // Unbinding must come before the releases: a reference still held by the device would keep
        // the counts below above 0, and the objects would not be freed for the next pass.
        dev->SetTexture(0, nullptr);
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetIndices(nullptr, 0);
        EXPECT_EQ(vb->Release(), 0u);
        EXPECT_EQ(ib->Release(), 0u);
        EXPECT_EQ(t->Release(), 0u);
    }
}

TEST_F(GlTest, ObjectsOutlivingTheDeviceRefuseEverything) {
    Texture* t = nullptr;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), RESULT_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(64, USAGE_WRITEONLY, FVF_MESH, POOL_DEFAULT, &vb), RESULT_OK);
    // The test still holds both objects here. Their locks must fail from now on, yet their counts
    // go on working, so each release below reaches 0.
    dev->ReleaseDevice();
    EXPECT_FALSE(dev->HasDevice());
    LockedRect lr;
    void* p = nullptr;
    EXPECT_TRUE(Failed(t->LockRect(0, &lr, nullptr, 0)));
    EXPECT_TRUE(Failed(vb->Lock(0, 0, &p, 0)));
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    // A new device on the same object works.
    EXPECT_EQ(dev->CreateDevice(0, DEVTYPE_HAL, nullptr, 0, &params), RESULT_OK);
}

TEST(GlWindow, WindowedDeviceTakesTheClientSizeOfItsWindow) {
    auto dev = CreateGlDevice();
    // Has to come before SDL_CreateWindow, which needs SDL's video subsystem.
    ASSERT_EQ(dev->GetAdapterCount(), 1u);  // starts video
    SDL_Window* w = SDL_CreateWindow("zep01 test", 0, 0, 320, 200, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    // No back buffer size is set here: CreateDevice takes it from the window and writes it back
    // into p.
    PresentParameters p;
    p.deviceWindow = w;
    p.backBufferFormat = FMT_X8R8G8B8;
    p.windowed = true;
    ASSERT_EQ(dev->CreateDevice(0, DEVTYPE_HAL, w, 0, &p), RESULT_OK);
    EXPECT_EQ(p.backBufferWidth, 320u);
    EXPECT_EQ(p.backBufferHeight, 200u);
    EXPECT_EQ(dev->Clear(0, nullptr, CLEAR_TARGET, 0xFF112233u, 1.0f, 0), RESULT_OK);
    EXPECT_EQ(dev->Present(), RESULT_OK);
    ReadbackImage img;
    ASSERT_EQ(dev->ReadBackBuffer(&img), RESULT_OK);
    EXPECT_EQ(img.width, 320u);
    EXPECT_EQ(img.At(319, 199), 0xFF112233u);
    // The device draws into w, so it goes before the window does.
    dev->ReleaseDevice();
    SDL_DestroyWindow(w);
}

TEST(GlAdapter, AnswersModesFormatsAndCaps) {
    auto dev = CreateGlDevice();
    bool has640[2] = {false, false};
    for (uint32_t i = 0; i < dev->GetAdapterModeCount(0); ++i) {
        DisplayMode m;
        ASSERT_EQ(dev->EnumAdapterModes(0, i, &m), RESULT_OK);
        // The comparison serves as the index: entry 1 for R5G6B5, entry 0 for a mode of another
        // format. Both depths must offer 640x480.
        if (m.width == 640 && m.height == 480) has640[m.format == FMT_R5G6B5] = true;
    }
    EXPECT_TRUE(has640[0]);
    EXPECT_TRUE(has640[1]);
    struct Case {
        uint32_t usage;
        ResourceType type;
        Format format;
        bool ok;
    } cases[] = {
        {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16, true},       {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D24S8, true},
        {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D15S1, false},    {0, RTYPE_TEXTURE, FMT_A8R8G8B8, true},
        {0, RTYPE_TEXTURE, FMT_A4R4G4B4, true},                   {0, RTYPE_TEXTURE, FMT_DXT1, false},
        {USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_X8R8G8B8, true},
    };
    // Compares success with the expected answer, so a format that is wrongly accepted fails just
    // like one that is wrongly refused.
    for (const Case& c : cases)
        EXPECT_EQ(dev->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, c.usage, c.type, c.format) == RESULT_OK, c.ok)
            << c.format;
    EXPECT_EQ(dev->CheckDepthStencilMatch(0, DEVTYPE_HAL, FMT_R5G6B5, FMT_R5G6B5, FMT_D16), RESULT_OK);
    EXPECT_EQ(dev->CheckDeviceType(0, DEVTYPE_HAL, FMT_X8R8G8B8, FMT_X8R8G8B8, true), RESULT_OK);
    EXPECT_EQ(dev->CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, false, MULTISAMPLE_NONE), RESULT_OK);
    Caps caps;
    ASSERT_EQ(dev->GetAdapterCaps(0, DEVTYPE_HAL, &caps), RESULT_OK);
    EXPECT_TRUE(caps.devCaps & DEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(caps.maxTextureWidth, 2048u);
}

}  // namespace
}  // namespace zep::gfx::test
