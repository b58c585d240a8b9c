// The OpenGL back buffer with samples: drawn with one sample until a draw antialiases, the
// frames read back as a multisampled buffer's would.
#include "tests/gfx/gl_fixture.h"

namespace zep::gfx::test {
namespace {

class GlBackBufferTest : public GlTest {
protected:
    // A frame of pre-transformed work: a clear, an opaque quad writing depth 0.2 over the
    // left half, a blended quad over the middle.
    void ScreenFrame() {
        Plain(0xFF800000u);
        dev->SetRenderState(RS_ZENABLE, 1);
        dev->SetRenderState(RS_ZWRITEENABLE, 1);
        dev->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
        Quad(-0.5f, -0.5f, 319.5f, 479.5f, 0.2f, 0xFF00C000u);
        dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
        dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        Quad(199.5f, 99.5f, 439.5f, 379.5f, 0.5f, 0x80FFFFFFu);
        dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
    }

    // An antialiased blue triangle at depth 0.6 over most of the screen.
    void AntialiasedTriangle() {
        dev->SetRenderState(RS_MULTISAMPLEANTIALIAS, 1);
        Matrix id = kIdentityMatrix;
        dev->SetTransform(TS_WORLD, &id);
        dev->SetTransform(TS_VIEW, &id);
        dev->SetTransform(TS_PROJECTION, &id);
        const uint32_t blue = 0xFF0000FFu;
        DrawMesh({{-0.9f, 0.95f, 0.6f, 0, 0, -1, blue, 0, 0},
                  {0.97f, 0.7f, 0.6f, 0, 0, -1, blue, 0, 0},
                  {0.1f, -0.93f, 0.6f, 0, 0, -1, blue, 0, 0}},
                 {0, 1, 2});
        dev->SetRenderState(RS_MULTISAMPLEANTIALIAS, 0);
    }

    std::vector<uint32_t> Frame() { return Read().pixels; }
};

TEST_F(GlBackBufferTest, FramesWithoutAntialiasingReadAsWithOneSample) {
    Open(FMT_R5G6B5);
    ScreenFrame();
    const std::vector<uint32_t> single = Frame();
    Open(FMT_R5G6B5, MULTISAMPLE_4_SAMPLES);
    for (int frame = 0; frame < 3; ++frame) {
        ScreenFrame();
        EXPECT_EQ(Frame(), single) << frame;
        EXPECT_EQ(Frame(), single) << "read twice, frame " << frame;
        ASSERT_EQ(dev->Present(), RESULT_OK);
        EXPECT_EQ(Frame(), single) << "after presenting frame " << frame;
    }
}

TEST_F(GlBackBufferTest, AnAntialiasedDrawKeepsWhatTheFrameHeldBeforeIt) {
    Open(FMT_X8R8G8B8, MULTISAMPLE_4_SAMPLES);
    ScreenFrame();
    const std::vector<uint32_t> before = Frame();
    AntialiasedTriangle();
    const ReadbackImage& after = Read();
    // The earlier quad's depth hides the triangle on the left; on the right it covers
    // what was there; its edges are smoothed.
    EXPECT_EQ(after.At(150, 240), before[240 * 640 + 150]);
    EXPECT_EQ(after.At(250, 240), before[240 * 640 + 250]);
    EXPECT_EQ(after.At(500, 150), 0xFF0000FFu);
    EXPECT_EQ(after.At(600, 450), before[450 * 640 + 600]);
    int intermediate = 0;
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 320; x < 640; ++x) {
            const uint32_t p = after.At(x, y);
            if (p != 0xFF0000FFu && p != before[y * 640 + x]) ++intermediate;
        }
    EXPECT_GT(intermediate, 100);
}

TEST_F(GlBackBufferTest, AFullClearAfterAnAntialiasedFrameStartsAFreshOne) {
    Open(FMT_X8R8G8B8);
    ScreenFrame();
    const std::vector<uint32_t> single = Frame();
    Open(FMT_X8R8G8B8, MULTISAMPLE_4_SAMPLES);
    ScreenFrame();
    AntialiasedTriangle();
    ASSERT_EQ(dev->Present(), RESULT_OK);
    ScreenFrame();
    EXPECT_EQ(Frame(), single);
}

// Frames read a few frames behind drawing are those a read at once gives, byte for byte,
// in order: frames that start with a clear and frames drawn over the last one, with one
// sample and with an antialiased draw in a multisampled buffer, 16 and 32 bits.
TEST_F(GlBackBufferTest, ReadsAFewFramesBehindGiveTheFramesAsReadAtOnce) {
    struct Case {
        Format format;
        MultiSampleType samples;
        size_t depth;
    } cases[] = {{FMT_R5G6B5, MULTISAMPLE_NONE, 2},
                 {FMT_X8R8G8B8, MULTISAMPLE_NONE, 3},
                 {FMT_X8R8G8B8, MULTISAMPLE_4_SAMPLES, 2},
                 {FMT_R5G6B5, MULTISAMPLE_4_SAMPLES, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.samples << " " << c.depth);
        Open(c.format, c.samples);
        std::vector<std::vector<uint32_t>> atOnce;
        size_t finished = 0;
        auto finish = [&] {
            ReadbackImage late;
            ASSERT_EQ(dev->FinishReadBack(&late), RESULT_OK);
            EXPECT_EQ(late.width, 640u);
            EXPECT_EQ(late.pixels == atOnce[finished], true) << "frame " << finished;
            ++finished;
        };
        for (int frame = 0; frame < 9; ++frame) {
            if (frame % 3 != 2) {
                ScreenFrame();
            } else {
                // Over the last frame, without a clear: what it holds stays.
                Quad(29.5f * frame, 9.5f, 29.5f * frame + 50.0f, 469.5f, 0.1f, 0xFF000000u | (frame * 0x1F0F07u));
            }
            if (frame % 4 == 3) AntialiasedTriangle();
            Quad(9.5f, 9.5f * frame, 99.5f, 9.5f * frame + 20.0f, 0.0f, 0xFFFF00FFu);
            atOnce.push_back(Frame());
            ASSERT_EQ(dev->StartReadBack(), RESULT_OK);
            ASSERT_EQ(dev->Present(), RESULT_OK);
            if (dev->ReadBacksPending() > c.depth) finish();
        }
        while (dev->ReadBacksPending() > 0) finish();
        EXPECT_EQ(finished, atOnce.size());
        ReadbackImage none;
        EXPECT_EQ(dev->FinishReadBack(&none), ERR_INVALIDCALL);
    }
}

TEST_F(GlBackBufferTest, AResetDropsTheReadsUnderWayAndDiscardingReadsBlack) {
    ScreenFrame();
    ASSERT_EQ(dev->StartReadBack(), RESULT_OK);
    ASSERT_EQ(dev->Reset(&params), RESULT_OK);
    EXPECT_EQ(dev->ReadBacksPending(), 0u);
    ScreenFrame();
    dev->SetDiscarding(true);
    ASSERT_EQ(dev->StartReadBack(), RESULT_OK);
    dev->SetDiscarding(false);
    ASSERT_EQ(dev->StartReadBack(), RESULT_OK);
    ReadbackImage black, drawn;
    ASSERT_EQ(dev->FinishReadBack(&black), RESULT_OK);
    ASSERT_EQ(dev->FinishReadBack(&drawn), RESULT_OK);
    EXPECT_EQ(black.At(100, 100), 0xFF000000u);
    EXPECT_EQ(drawn.At(100, 100), 0xFF00C000u);
}

}  // namespace
}  // namespace zep::gfx::test
