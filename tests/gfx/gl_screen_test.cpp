// Pixel tests of pre-transformed drawing: coverage, stage operations, blending, tests, culling.
#include <cmath>

#include "tests/gfx/gl_fixture.h"

namespace zep::gfx::test {
namespace {

TEST_F(GlTest, PreTransformedQuadCoversExactlyItsPixels) {
    Plain();
    // Pixels 10..29 x 20..39 by the -0.5 convention.
    Quad(9.5f, 19.5f, 29.5f, 39.5f, 0.0f, 0xFFFFFFFFu);
    Read();
    // The probes sit on both sides of each border: the four corner pixels that must be white, then
    // the nearest pixels beyond the left, right, top and bottom edges, and one diagonally outside.
    // A quad shifted or grown by one pixel turns at least one of them wrong.
    struct Row {
        uint32_t x, y;
        bool inside;
    } rows[] = {{10, 20, true}, {29, 20, true}, {10, 39, true}, {29, 39, true}, {9, 20, false},
                {30, 20, false}, {10, 19, false}, {10, 40, false}, {30, 40, false}};
    for (const Row& r : rows)
        EXPECT_EQ(image.At(r.x, r.y), r.inside ? 0xFFFFFFFFu : 0xFF000000u) << r.x << "," << r.y;
}

TEST_F(GlTest, TexelsLineUpWithPixelsAndRowsStayTopFirst) {
    Plain();
    std::vector<uint32_t> texels(16);
    // Red climbs by 16 per texel while blue falls, so no two texels match and a swapped row or
    // shifted column shows up. Texel 5, for example, is 0xFF5000AF: red 80, blue 175.
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16u << 16) | (255u - i * 16u);
    Texture* t = MakeTexture(4, 4, texels);
    dev->SetTexture(0, t);
    // Linear filtering still reproduces every texel when centres coincide.
    dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
    dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
    dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    // Four pixels wide for four texels. Pixel 100 lies 0.5 into the quad, which is u = 0.5 / 4 =
    // 0.125, the exact centre of texel 0, so the linear filter gives its neighbours no weight.
    // Dropping the half pixel offset would blend adjacent texels.
    Quad(99.5f, 199.5f, 103.5f, 203.5f, 0.0f, 0xFFFFFFFFu);
    Read();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(image.At(100 + x, 200 + y), texels[y * 4 + x], 1)) << x << "," << y;
}

// One row of the stage test. A row gives zero for a texel or tfactor that its operation does not
// read.
struct StageCase {
    const char* name;
    uint32_t op, arg1, arg2;
    uint32_t texel, diffuse, tfactor;
    uint32_t expected;
};

TEST_F(GlTest, StageZeroColourOperations) {
    // Worked per channel: MODULATE red is 200 * 128 / 255, about 100 or 0x64. ADD red is 0xC8 +
    // 0x80, over the limit and held at 0xFF, while blue is 0x32 + 0x10 = 0x42. The complement
    // turns factor 00FF80 into FF007F before the white diffuse multiplies it.
    const StageCase cases[] = {
        {"SELECTARG1 TFACTOR", TOP_SELECTARG1, TA_TFACTOR, TA_DIFFUSE, 0xFF0000FFu, 0xFFFF0000u, 0xFF336699u,
         0xFF336699u},
        {"SELECTARG2 DIFFUSE", TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, 0xFF0000FFu, 0xFF804020u, 0, 0xFF804020u},
        {"MODULATE TEXTURE DIFFUSE", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, 0xFFC86432u, 0xFF80FF00u, 0,
         0xFF646400u},
        {"ADD TEXTURE DIFFUSE saturates", TOP_ADD, TA_TEXTURE, TA_DIFFUSE, 0xFFC86432u, 0xFF80FF10u, 0,
         0xFFFFFF42u},
        {"MODULATE TFACTOR complement", TOP_MODULATE, TA_TFACTOR | TA_COMPLEMENT, TA_DIFFUSE, 0, 0xFFFFFFFFu,
         0xFF00FF80u, 0xFFFF007Fu},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plain();
        // A single texel gives the same colour at every coordinate, so the result depends on the
        // stage operation alone.
        dev->SetTexture(0, MakeTexture(1, 1, {c.texel}));
        dev->SetRenderState(RS_TEXTUREFACTOR, c.tfactor);
        dev->SetTextureStageState(0, TSS_COLOROP, c.op);
        dev->SetTextureStageState(0, TSS_COLORARG1, c.arg1);
        dev->SetTextureStageState(0, TSS_COLORARG2, c.arg2);
        Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.0f, c.diffuse);
        EXPECT_TRUE(Near(Pixel(32, 32), c.expected)) << std::hex << Pixel(32, 32);
    }
}

// With no texture bound, the texture argument reads opaque white in colour and alpha.
TEST_F(GlTest, NoTextureReadsOpaqueWhite) {
    // The three alphas are opaque, zero and about half. Blending makes the alpha that leaves the
    // stage visible: if the diffuse alpha got through, the second colour would vanish over black
    // and the third would come out half as bright.
    for (uint32_t diffuse : {0xFFFFFFFFu, 0x00FF0000u, 0x8000FF00u}) {
        Plain();
        dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        dev->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        dev->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.0f, diffuse);
        // With alpha 1 from the missing texture, the source replaces the background entirely, so
        // the diffuse colour arrives unchanged with alpha set to 0xFF.
        EXPECT_EQ(Pixel(10, 10), diffuse | 0xFF000000u) << std::hex << diffuse;
        dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
    }
}

struct BlendCase {
    const char* name;
    uint32_t src, dst;
    uint32_t background, color;
    uint32_t expected;
};

TEST_F(GlTest, AlphaBlending) {
    // In the first row alpha 0x40 is 64 / 255, about 0.25: red 200 gives 50 (0x32), green 100
    // gives 25 (0x19), and background blue 200 keeps three quarters, 150 (0x96). In the last row
    // 0x80 adds 128 of red to 0x20, making 0xA0.
    const BlendCase cases[] = {
        // 0x40 alpha: 64/255 of the source over the rest of the destination.
        {"SRCALPHA INVSRCALPHA", BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0xFF0000C8u, 0x40C86400u, 0xFF321996u},
        {"ONE ONE adds and saturates", BLEND_ONE, BLEND_ONE, 0xFF804020u, 0x10A04020u, 0xFFFF8040u},
        {"ZERO ONE keeps the destination", BLEND_ZERO, BLEND_ONE, 0xFF123456u, 0xFFFFFFFFu, 0xFF123456u},
        {"SRCALPHA ONE", BLEND_SRCALPHA, BLEND_ONE, 0xFF202020u, 0x80FF0000u, 0xFFA02020u},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plain(c.background);
        dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev->SetRenderState(RS_SRCBLEND, c.src);
        dev->SetRenderState(RS_DESTBLEND, c.dst);
        Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.0f, c.color);
        EXPECT_TRUE(Near(Pixel(32, 32), c.expected)) << std::hex << Pixel(32, 32);
        dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
    }
}

TEST_F(GlTest, AlphaTestGreaterThanZeroDropsTransparentPixels) {
    Plain();
    dev->SetRenderState(RS_ALPHATESTENABLE, 1);
    dev->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    // The comparison is strict, so a reference of 0 rejects exactly alpha 0. The two quads use 0
    // and 1 to sit on either side of that boundary.
    dev->SetRenderState(RS_ALPHAREF, 0);
    Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0.0f, 0x00FFFFFFu);   // alpha 0: dropped
    Quad(31.5f, -0.5f, 63.5f, 31.5f, 0.0f, 0x01FFFFFFu);   // alpha 1: kept
    Read();
    EXPECT_EQ(image.At(10, 10), 0xFF000000u);
    // Alpha only decides whether the pixel survives; with an alpha of 1 it still lands as full
    // white, not as a faint blend.
    EXPECT_EQ(image.At(40, 10), 0xFFFFFFFFu);
}

TEST_F(GlTest, DepthFunctionsAndDepthWrite) {
    // Red is drawn first at depth 0.5, then green over the same pixels at secondZ, so the
    // surviving colour tells whether the second quad passed. Under LESSEQUAL, 0.7 fails against
    // 0.5, while 0.3 and the equal 0.5 pass.
    struct Case {
        const char* name;
        uint32_t func;
        bool write;       // z write of the first quad
        float secondZ;
        uint32_t expected;  // colour where both overlap
    } cases[] = {
        {"LESSEQUAL keeps the nearer", CMP_LESSEQUAL, true, 0.7f, 0xFFFF0000u},
        {"LESSEQUAL passes the nearer", CMP_LESSEQUAL, true, 0.3f, 0xFF00FF00u},
        {"LESSEQUAL passes an equal depth", CMP_LESSEQUAL, true, 0.5f, 0xFF00FF00u},
        {"ALWAYS draws behind", CMP_ALWAYS, true, 0.7f, 0xFF00FF00u},
        {"no z write leaves the cleared depth", CMP_LESSEQUAL, false, 0.7f, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plain();
        dev->SetRenderState(RS_ZENABLE, 1);
        // The first quad uses LESSEQUAL in every case; the function under test is set only for the
        // second. Without a depth write the buffer keeps its cleared value, so green at 0.7 passes
        // although it lies behind red.
        dev->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        dev->SetRenderState(RS_ZWRITEENABLE, c.write);
        Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFF0000u);
        dev->SetRenderState(RS_ZWRITEENABLE, 1);
        dev->SetRenderState(RS_ZFUNC, c.func);
        Quad(-0.5f, -0.5f, 63.5f, 63.5f, c.secondZ, 0xFF00FF00u);
        EXPECT_EQ(Pixel(32, 32), c.expected);
    }
}

TEST_F(GlTest, CullModesNameTheWindingOnScreen) {
    // The left triangle runs clockwise on screen (y down), the right one counter-clockwise.
    const std::vector<ScreenVertex> v = {
        {10, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, {60, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, {10, 60, 0, 1, 0xFFFFFFFFu, 0, 0},
        {110, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, {110, 60, 0, 1, 0xFFFFFFFFu, 0, 0}, {160, 10, 0, 1, 0xFFFFFFFFu, 0, 0}};
    // The mode names the winding that is discarded, not the one kept: CULL_CW removes the left
    // triangle and leaves the right one.
    struct Case {
        uint32_t cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{CULL_NONE, true, true}, {CULL_CW, false, true}, {CULL_CCW, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        Plain();
        dev->SetRenderState(RS_CULLMODE, c.cull);
        // Both triangles go in one draw, so the culling decision has to be made per triangle. The
        // probes at (20, 20) and (120, 20) lie inside the left and the right one.
        DrawScreen(v, {0, 1, 2, 3, 4, 5});
        Read();
        EXPECT_EQ(image.At(20, 20) == 0xFFFFFFFFu, c.cwDrawn);
        EXPECT_EQ(image.At(120, 20) == 0xFFFFFFFFu, c.ccwDrawn);
    }
}

TEST_F(GlTest, ColourWriteMaskKeepsMaskedChannels) {
    Plain(0xFF102030u);
    // Green is left out of the mask, so a white quad over 0x102030 raises red and blue to 0xFF and
    // leaves green at 0x20.
    dev->SetRenderState(RS_COLORWRITEENABLE, COLORWRITE_RED | COLORWRITE_BLUE);
    Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.0f, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(32, 32), 0xFFFF20FFu);
    // Clearing ignores the mask.
    dev->Clear(0, nullptr, CLEAR_TARGET, 0xFF405060u, 1.0f, 0);
    // The mask is still set here. Had it applied to the clear, green would have stayed at 0x20
    // instead of becoming 0x50.
    EXPECT_EQ(Pixel(32, 32), 0xFF405060u);
}

TEST_F(GlTest, ClearStaysInsideTheViewportAndRectangles) {
    Plain(0xFF000000u);
    // Covers x 100..299 and y 50..149. The clear without rectangles fills all of it and nothing
    // beyond.
    Viewport vp{100, 50, 200, 100, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), RESULT_OK);
    dev->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    Rect r{0, 0, 150, 80};  // clipped to the viewport: 100..149 x 50..79
    dev->Clear(1, &r, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    Read();
    // The probes straddle each boundary horizontally: 99 and 100 at the viewport's left edge, 149
    // and 150 at the clipped rectangle's right edge, 299 and 300 at the viewport's right edge.
    EXPECT_EQ(image.At(99, 60), 0xFF000000u);
    EXPECT_EQ(image.At(100, 50), 0xFF00FF00u);
    EXPECT_EQ(image.At(149, 79), 0xFF00FF00u);
    EXPECT_EQ(image.At(150, 79), 0xFFFF0000u);
    EXPECT_EQ(image.At(299, 149), 0xFFFF0000u);
    EXPECT_EQ(image.At(300, 149), 0xFF000000u);
}

TEST_F(GlTest, TextureFormatsUploadAsStored) {
    // Narrow formats lose low bits that are then widened to eight. In R5G6B5 green 0x80 becomes 32
    // of 63, which reads back as about 130 (0x82); in A4R4G4B4 it becomes 8 of 15, which is 136
    // (0x88), for colour and alpha alike.
    struct Case {
        const char* name;
        Format format;
        uint32_t texel;
        uint32_t colour;  // expected colour read back
        int alpha;        // expected alpha
    } cases[] = {
        {"A8R8G8B8", FMT_A8R8G8B8, 0x80C86432u, 0xFFC86432u, 0x80},
        {"X8R8G8B8 reads alpha 1", FMT_X8R8G8B8, 0x00C86432u, 0xFFC86432u, 0xFF},
        {"R8G8B8", FMT_R8G8B8, 0xFFC86432u, 0xFFC86432u, 0xFF},
        {"R5G6B5", FMT_R5G6B5, 0xFFF88000u, 0xFFFF8200u, 0xFF},
        {"A4R4G4B4", FMT_A4R4G4B4, 0x80F08000u, 0xFFFF8800u, 0x88},
        {"A1R5G5B5", FMT_A1R5G5B5, 0x00F80000u, 0xFFFF0000u, 0x00},
        {"X1R5G5B5 reads alpha 1", FMT_X1R5G5B5, 0x0000F800u, 0xFF00FF00u, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plain();
        dev->SetTexture(0, MakeTexture(2, 2, {c.texel, c.texel, c.texel, c.texel}, c.format));
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        Quad(-0.5f, -0.5f, 15.5f, 15.5f, 0.0f, 0xFFFFFFFFu);
        // A second quad beside the first copies the texture's alpha into the colour channels, so
        // the alpha can be checked through red without depending on what the back buffer stores
        // for alpha.
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE | TA_ALPHAREPLICATE);
        Quad(15.5f, -0.5f, 31.5f, 15.5f, 0.0f, 0xFFFFFFFFu);
        Read();
        EXPECT_TRUE(Near(image.At(8, 8), c.colour, 3)) << std::hex << image.At(8, 8);
        EXPECT_NEAR(R(image.At(24, 8)), c.alpha, 3);
    }
}

TEST_F(GlTest, FullMipChainAndMipFilter) {
    Texture* t = nullptr;
    // A level count of 0 asks for the whole chain down to 1x1: sizes 4, 2 and 1, hence three
    // levels.
    ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), RESULT_OK);
    textures.push_back(t);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    // Each level gets its own solid colour, so the colour of a drawn pixel names the level it was
    // sampled from.
    for (uint32_t level = 0; level < 3; ++level) {
        SurfaceDesc d;
        ASSERT_EQ(t->GetLevelDesc(level, &d), RESULT_OK);
        EXPECT_EQ(d.width, 4u >> level);
        LockedRect lr;
        ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), RESULT_OK);
        // The pitch is in bytes and a row may be longer than its texels, so rows are stepped by
        // pitch / 4 texels rather than by the width.
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                static_cast<uint32_t*>(lr.bits)[y * (lr.pitch / 4) + x] = colours[level];
        ASSERT_EQ(t->UnlockRect(level), RESULT_OK);
    }
    // The level is log2 of the texels per pixel plus the bias. Four texels across one pixel give
    // 2; drawn 1:1 the base is 0, so biases of 1 and 2 select levels 1 and 2 directly.
    struct Case {
        const char* name;
        uint32_t mip;
        float bias;
        float size;  // pixels the 4x4 texture is drawn onto
        uint32_t expected;
    } cases[] = {
        {"no mip filter: level 0", TEXF_NONE, 0.0f, 1.0f, colours[0]},
        // A 4x4 texture on a single pixel picks level 2 when mipmapping.
        {"point mip filter: level 2", TEXF_POINT, 0.0f, 1.0f, colours[2]},
        {"drawn 1:1: level 0", TEXF_POINT, 0.0f, 4.0f, colours[0]},
        {"LOD bias +1", TEXF_POINT, 1.0f, 4.0f, colours[1]},
        {"LOD bias +2", TEXF_POINT, 2.0f, 4.0f, colours[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plain();
        dev->SetTexture(0, t);
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
        dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
        dev->SetTextureStageState(0, TSS_MIPFILTER, c.mip);
        // Stage states are 32-bit integers, so the float bias is passed as its bit pattern; a
        // plain conversion would hand over a different value.
        dev->SetTextureStageState(0, TSS_MIPMAPLODBIAS, FloatBits(c.bias));
        // The quad starts at 9.5 whatever its size, so pixel 10 is covered even when it is one
        // pixel wide.
        Quad(9.5f, 9.5f, 9.5f + c.size, 9.5f + c.size, 0.0f, 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(10, 10), c.expected);
    }
}

TEST_F(GlTest, TextureAddressModes) {
    Texture* t = MakeTexture(2, 1, {0xFFFF0000u, 0xFF00FF00u});
    // Eight pixels with u running 0..2: pixel i samples u = (i + 0.5) / 4.
    const std::vector<ScreenVertex> v = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
                                         {7.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 2, 0},
                                         {7.5f, 3.5f, 0, 1, 0xFFFFFFFFu, 2, 1},
                                         {-0.5f, 3.5f, 0, 1, 0xFFFFFFFFu, 0, 1}};
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    // At u = 1.125 wrapping gives 0.125 (red), mirroring 0.875 (green); at 1.625 they give 0.625
    // (green) and 0.375 (red). Clamping holds both at the right-hand texel. The two probes
    // together therefore tell all three modes apart.
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t at4, at6;  // u = 1.125 and 1.625
    } cases[] = {{"wrap", TADDRESS_WRAP, red, green},
                 {"clamp", TADDRESS_CLAMP, green, green},
                 {"mirror", TADDRESS_MIRROR, green, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plain();
        dev->SetTexture(0, t);
        dev->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        // Two texels spread over four pixels is magnification, so this filter applies; point
        // sampling keeps the colours pure for the exact comparisons.
        dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
        dev->SetTextureStageState(0, TSS_ADDRESSU, c.mode);
        DrawScreen(v, {0, 1, 2, 0, 2, 3});
        Read();
        EXPECT_EQ(image.At(0, 1), red);
        EXPECT_EQ(image.At(2, 1), green);
        EXPECT_EQ(image.At(4, 1), c.at4);
        EXPECT_EQ(image.At(6, 1), c.at6);
    }
}

TEST_F(GlTest, MemoryDrawRefusesIndicesOutsideItsVertices) {
    Plain();
    // All four vertices coincide, so no area is covered; only the returned codes matter.
    const std::vector<ScreenVertex> v(4, ScreenVertex{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0});
    // Four vertices from 0 allow indices 0..3, so 4 is the first one past the end.
    const uint16_t bad[] = {0, 1, 4};
    dev->SetVertexShader(FVF_SCREEN);
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 1, bad, FMT_INDEX16, v.data(), sizeof(ScreenVertex)),
              ERR_INVALIDCALL);
    // The range starts at 2 and holds two vertices, 2 and 3. Index 1 exists in the array but lies
    // below the declared minimum.
    const uint16_t below[] = {1, 2, 3};
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 2, 2, 1, below, FMT_INDEX16, v.data(), sizeof(ScreenVertex)),
              ERR_INVALIDCALL);
    // The same indices are accepted once the declared range, 1..3, contains them.
    const uint16_t good[] = {1, 2, 3};
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 1, 3, 1, good, FMT_INDEX16, v.data(), sizeof(ScreenVertex)),
              RESULT_OK);
}

TEST_F(GlTest, SixteenBitBackBufferQuantises) {
    Open(FMT_R5G6B5);
    Plain();
    // 0x12 and 0x56 have no exact five-bit form; a 32-bit buffer would keep them.
    Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.0f, 0xFF123456u);
    uint32_t p = Pixel(32, 32);
    // Five-bit levels are about 8.2 apart: 0x12 (18) lies between 16 and 25, so the result must
    // differ yet stay within 4. Green has six bits and a level within one of 0x34, so it gets only
    // a nearness check.
    EXPECT_NE(R(p), 0x12);
    EXPECT_NEAR(R(p), 0x12, 4);
    EXPECT_NE(B(p), 0x56);
    EXPECT_NEAR(B(p), 0x56, 5);
    EXPECT_NEAR(G(p), 0x34, 3);
}

// Draws a white triangle with one long diagonal edge on black, in either layout. The mesh
// layout's positions pass the identity transforms, so they are placed in clip space.
ReadbackImage DrawEdge(Device* dev, uint32_t fvf) {
    dev->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    const float corners[3][2] = {{20, 20}, {220, 20}, {20, 150}};
    uint16_t idx[] = {0, 1, 2};
    dev->SetVertexShader(fvf);
    if (fvf == FVF_SCREEN) {
        std::vector<ScreenVertex> v;
        for (const auto& c : corners) v.push_back({c[0], c[1], 0, 1, 0xFFFFFFFFu, 0, 0});
        dev->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 3, 1, idx, FMT_INDEX16, v.data(), sizeof(ScreenVertex));
    } else {
        std::vector<MeshVertex> v;
        // Maps pixels of the 640x480 back buffer to clip space, flipping y because it points up
        // there: (20, 20) becomes about (-0.94, 0.92). Both layouts then outline the same
        // triangle, which lets one distance function serve both.
        for (const auto& c : corners)
            v.push_back({c[0] / 320.0f - 1.0f, 1.0f - c[1] / 240.0f, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 0, 0});
        dev->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 3, 1, idx, FMT_INDEX16, v.data(), sizeof(MeshVertex));
    }
    ReadbackImage img;
    dev->ReadBackBuffer(&img);
    return img;
}

// Distance of a pixel centre (integer coordinates) to the nearest edge of that triangle.
double EdgeDistance(uint32_t x, uint32_t y) {
    const double px = x, py = y;
    // The diagonal through (220, 20) and (20, 150) satisfies 130 * (x - 20) + 200 * (y - 20) =
    // 26000; dividing by the normal's length, about 238.5, turns the remainder into pixels. All
    // three distances are to endless lines, not segments, so (600, 20) counts as 0 from an edge.
    const double hyp =
        std::fabs(130.0 * (px - 20.0) + 200.0 * (py - 20.0) - 200.0 * 130.0) / std::sqrt(130.0 * 130.0 + 200.0 * 200.0);
    return std::min({hyp, std::fabs(py - 20.0), std::fabs(px - 20.0)});
}

// Four samples smooth the edges of 3D geometry within a band of two pixels when
// MULTISAMPLEANTIALIAS is on, and leave every other pixel, and pre-transformed quads,
// exactly as a single sample draws them.
TEST_F(GlTest, FourSampleAntialiasingSmoothsGeometryEdgesOnly) {
    struct Row {
        uint32_t fvf, msaaState;
        bool smoothed;
    } rows[] = {{FVF_MESH, 1, true}, {FVF_MESH, 0, false}, {FVF_SCREEN, 1, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.fvf << " " << r.msaaState);
        Open();
        Plain();
        // The single-sample picture of the same layout is the reference, taken before the back
        // buffer is reopened with samples, so the two differ only through antialiasing.
        const ReadbackImage plain = DrawEdge(dev.get(), r.fvf);
        Open(FMT_X8R8G8B8, MULTISAMPLE_4_SAMPLES);
        Plain();
        dev->SetRenderState(RS_MULTISAMPLEANTIALIAS, r.msaaState);
        const ReadbackImage aa = DrawEdge(dev.get(), r.fvf);
        int intermediate = 0, changed = 0, wideOfTheEdge = 0;
        for (uint32_t y = 0; y < 480; ++y)
            for (uint32_t x = 0; x < 640; ++x) {
                const uint32_t p = aa.At(x, y);
                // The scene is pure black and white, so any other value can only come from
                // averaged samples.
                const bool flat = p == 0xFF000000u || p == 0xFFFFFFFFu;
                intermediate += !flat;
                changed += p != plain.At(x, y);
                // Two limits feed one counter: from 3 pixels out nothing may differ from the
                // reference, and beyond 2 pixels no blended value may appear. Between them a pixel
                // may still flip between black and white. A pixel can be counted twice, which is
                // harmless as the total must be zero.
                if (EdgeDistance(x, y) >= 3.0 && p != plain.At(x, y)) ++wideOfTheEdge;
                if (!flat && EdgeDistance(x, y) > 2.0) ++wideOfTheEdge;
            }
        // The diagonal crosses 200 columns, so more than 100 blended pixels shows smoothing along
        // its length rather than in a few spots. Without smoothing the picture must equal the
        // reference exactly.
        if (r.smoothed) {
            EXPECT_GT(intermediate, 100);
        } else {
            EXPECT_EQ(intermediate, 0);
            EXPECT_EQ(changed, 0);
        }
        EXPECT_EQ(wideOfTheEdge, 0);
    }
}

}  // namespace
}  // namespace zep::gfx::test
