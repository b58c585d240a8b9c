// Draws from memory go through the backend's stream ring: drawn right however often the
// ring wraps, and drawn too when they are larger than it takes.
#include "tests/gfx/gl_fixture.h"

namespace zep::gfx::test {
namespace {

// A row of `count` quads 8 pixels wide at row y, quad k of colour base + k, in one draw.
void QuadRow(std::vector<ScreenVertex>& v, std::vector<uint16_t>& idx, uint32_t count, float y, uint32_t base) {
    v.clear();
    idx.clear();
    for (uint32_t k = 0; k < count; ++k) {
        const float x0 = 8.0f * static_cast<float>(k) - 0.5f, x1 = x0 + 8.0f;
        const uint32_t c = 0xFF000000u | (base + k);
        const auto first = static_cast<uint16_t>(v.size());
        v.push_back({x0, y - 0.5f, 0, 1, c, 0, 0});
        v.push_back({x1, y - 0.5f, 0, 1, c, 0, 0});
        v.push_back({x1, y + 7.5f, 0, 1, c, 0, 0});
        v.push_back({x0, y + 7.5f, 0, 1, c, 0, 0});
        idx.insert(idx.end(), {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                               static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
    }
}

class GlStreamTest : public GlTest {
protected:
    void Row(uint32_t count, float y, uint32_t base) {
        std::vector<ScreenVertex> v;
        std::vector<uint16_t> idx;
        QuadRow(v, idx, count, y, base);
        DrawScreen(v, idx);
    }
};

TEST_F(GlStreamTest, DrawsFromMemoryStayRightWhileTheRingWrapsAndBeyondItsSize) {
    Plain();
    // 60 rows of 80 quads a frame, 9 KB each: the ring wraps every few frames.
    for (uint32_t frame = 0; frame < 30; ++frame) {
        for (uint32_t row = 0; row < 60; ++row) Row(80, 8.0f * static_cast<float>(row), frame * 0x10000u + row * 0x100u);
        ASSERT_EQ(dev->Present(), RESULT_OK);
        if (frame % 7 != 6) continue;
        Read();
        for (uint32_t row = 0; row < 60; row += 11)
            for (uint32_t k = 0; k < 80; k += 13)
                ASSERT_EQ(image.At(8 * k + 4, 8 * row + 4), 0xFF000000u | (frame * 0x10000u + row * 0x100u + k))
                    << frame << " " << row << " " << k;
    }
    // One draw of 16383 quads (1.8 MB of vertices): more than a quarter of the ring.
    std::vector<ScreenVertex> v;
    std::vector<uint16_t> idx;
    QuadRow(v, idx, 16383, 100.0f, 0x123400u);
    ASSERT_EQ(dev->SetVertexShader(FVF_SCREEN), RESULT_OK);
    ASSERT_EQ(dev->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, static_cast<uint32_t>(v.size()),
                                          static_cast<uint32_t>(idx.size() / 3), idx.data(), FMT_INDEX16, v.data(),
                                          sizeof(ScreenVertex)),
              RESULT_OK);
    Read();
    EXPECT_EQ(image.At(4, 104), 0xFF123400u);
    EXPECT_EQ(image.At(8 * 79 + 4, 104), 0xFF123400u + 79);
}

}  // namespace
}  // namespace zep::gfx::test
