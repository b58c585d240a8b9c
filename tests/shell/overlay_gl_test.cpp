// The overlay on the OpenGL device, offscreen: a kept frame comes back pixel for pixel in
// every back-buffer kind, and a panel changes its own pixels only.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <vector>

#include "render/display.h"
#include "shell/overlay_renderer.h"

namespace zep {
namespace {

using namespace gfx;

// Puts a known frame through the overlay and compares what the device reads back at each step: the
// frame as drawn, the kept copy drawn over a blackened buffer, and the frame with an ImGui panel
// on top. Each of the four pairings of colour depth and antialiasing gets its own device from
// start to shutdown. The overlay lives in an inner scope, so it is gone before the device is
// closed.
ReadbackImage Picture() {
    ReadbackImage image;
    EXPECT_TRUE(Succeeded(GetDevice()->ReadBackBuffer(&image)));
    return image;
}

// Red left half, blue right half, a green square: a frame with something to lose.
void DrawFrame() {
    Device* d = GetDevice();
    d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0);
    const Rect right{320, 0, 640, 480}, square{500, 300, 540, 340};
    d->Clear(1, &right, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    d->Clear(1, &square, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
}

// Counts over a half-open rectangle, x1 and y1 excluded. Each image is indexed by its own width
// and nothing is clipped, so the rectangle must lie within both.
size_t Differing(const ReadbackImage& a, const ReadbackImage& b, int x0, int y0, int x1, int y1) {
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += a.pixels[static_cast<size_t>(y) * a.width + x] != b.pixels[static_cast<size_t>(y) * b.width + x];
    return n;
}

TEST(OverlayGl, AKeptFrameComesBackExactlyAndAPanelChangesOnlyItsPlace) {
    // The final 0 keeps a driver already chosen in the environment. SDL reads the variable when
    // its video starts, so this comes before the display opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    struct Kind {
        uint32_t bits;
        bool antialias;
    } kinds[] = {{32, false}, {32, true}, {16, false}, {16, true}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(std::to_string(k.bits) + (k.antialias ? " bits, antialiased" : " bits"));
        ASSERT_EQ(0, InitDirect3D());
        ASSERT_EQ(0, OpenDisplay(640, 480, k.bits, false, false, TextureFormatModeFilter, "test", k.antialias));
        {
            OverlayRenderer overlay;
            DrawFrame();
            // The reference is itself read back, so 16-bit rounding is in both sides of every
            // comparison.
            const ReadbackImage frame = Picture();
            ASSERT_EQ(640u * 480u, frame.pixels.size());
            ASSERT_TRUE(overlay.KeepFrame());

            // None of the frame's three colours is black, so a kept frame that failed to draw
            // would differ everywhere.
            GetDevice()->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            ASSERT_TRUE(overlay.DrawKeptFrame());
            EXPECT_EQ(0u, Differing(frame, Picture(), 0, 0, 640, 480));

            // A panel at the top left, measured in one frame and drawn in the next.
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_TRUE(overlay.NewFrame(1.0f / 60.0f));
                ImGui::SetNextWindowPos(ImVec2(4.0f, 4.0f));
                ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
                ImGui::TextUnformatted("12.34 s");
                const ImVec2 size = ImGui::GetWindowSize();
                ImGui::End();
                if (pass == 0) {
                    overlay.Discard();
                    continue;
                }
                overlay.Render();
                const ReadbackImage over = Picture();
                // Right and bottom edges of the panel, whose corner is at 4, 4. The cast drops
                // fractions: a width of 61.5 gives w = 65 while the panel ends at 65.5, hence the
                // comparisons start at w + 1 and h + 1.
                const int w = static_cast<int>(size.x) + 4, h = static_cast<int>(size.y) + 4;
                ASSERT_LT(w, 320);
                EXPECT_GT(Differing(frame, over, 4, 4, w, h), 0u) << "the panel is drawn";
                EXPECT_EQ(0u, Differing(frame, over, w + 1, 0, 640, 480)) << "right of the panel";
                EXPECT_EQ(0u, Differing(frame, over, 0, h + 1, 640, 480)) << "below the panel";
            }
            overlay.DropDeviceObjects();
        }
        CloseDevice();
        ShutdownDirect3D();
    }
}

}  // namespace
}  // namespace zep
