// The post filters: commands, fades, noise, routing, blur and fade-to-effect.
#include <gtest/gtest.h>

#include <cmath>

#include "demosys/effect.h"
#include "effects/layer_filter.h"
#include "effects/post_filter.h"
#include "render/resource_manager.h"
#include "render/state_cache.h"
#include "tests/shell/shell_fixture.h"

namespace zep {
namespace {

// Sends text commands to the two filters and checks the fields they set, the cached render states
// and the calls a recording device has logged. A routed frame runs in a fixed order:
// SetUpFilterTargets once, then PreRender to redirect drawing into the texture, PostLayer for the
// blur, and PostRender to bring the picture back. The filters, the fade state and blurFresh
// outlive a single test, so they are reset both before and after each one.
class FilterTest : public test::DeviceTest {
protected:
    // Both lookups are asserted before ResetFilters, which writes through the two pointers.
    void SetUp() override {
        DeviceTest::SetUp();
        filter = ThePostFilter();
        ASSERT_NE(nullptr, filter);
        layerFilter = static_cast<LayerFilter*>(FindEffect("FILTROEFECTO"));
        ASSERT_NE(nullptr, layerFilter);
        ResetFilters();
    }
    // Shut runs on both filters while the base fixture is still up; the base is torn down last.
    void TearDown() override {
        filter->Shut();
        layerFilter->Shut();
        ResetFilters();
        DeviceTest::TearDown();
    }
    // Setting blurFresh to 1 makes the next blur pass clear its accumulation first; that pass sets
    // it back to 0.
    void ResetFilters() {
        filter->bypass = filter->noise = 0;
        filter->noiseStart = filter->noiseDuration = filter->noiseAmplitude = 0.0f;
        filter->background = 0;
        filter->layer = 0;
        Fade() = FadeState{};
        layerFilter->amount = 0.0f;
        layerFilter->blurLayer = 0;
        layerFilter->blurOn = layerFilter->fadeToEffect = 0;
        layerFilter->target = nullptr;
        layerFilter->layer = 0;
        blurFresh = 1;
    }
    // Counts from the last ClearCalls on, so a test clears the log just before the step it
    // measures.
    size_t Draws() { return device().CountOf("DrawIndexedPrimitiveUP"); }

    PostFilter* filter = nullptr;
    LayerFilter* layerFilter = nullptr;
};

TEST_F(FilterTest, PostFilterCommands) {
    EXPECT_EQ(0, filter->Command(1.0f, "BACKGROUND 1 0.5 0"));
    // Channels are truncated, not rounded: 0.5 x 255 = 127.5 becomes 0x7F. The top byte stays
    // zero.
    EXPECT_EQ(0x00FF7F00u, filter->background);
    EXPECT_EQ(0x00FF7F00u, GetBackground(filter));

    // Only the exact word ON, after a space or a tab, sets the flag; a missing or longer word
    // clears it. The rows share one filter, so ON comes before each row expected to give 0, which
    // proves that the row changed something.
    const struct {
        const char* text;
        uint8_t bypass;
    } bypassRows[] = {{"BYPASS ON", 1}, {"BYPASS OFF", 0}, {"BYPASS ON", 1}, {"BYPASS", 0}, {"BYPASS\tON", 1},
                      {"BYPASS ONE", 0}};
    for (const auto& row : bypassRows) {
        EXPECT_EQ(0, filter->Command(0.0f, row.text));
        EXPECT_EQ(row.bypass, filter->bypass) << row.text;
    }

    EXPECT_EQ(0, filter->Command(3.0f, "NOISE 1 0.05"));
    EXPECT_EQ(1, filter->noise);
    // The start is the time handed to Command; the text supplies the duration, then the amplitude.
    EXPECT_FLOAT_EQ(3.0f, filter->noiseStart);
    EXPECT_FLOAT_EQ(1.0f, filter->noiseDuration);
    EXPECT_FLOAT_EQ(0.05f, filter->noiseAmplitude);

    // Not passed to the base: the filter stays in layer 0; unknown words change nothing.
    EXPECT_EQ(0, filter->Command(0.0f, "LAYER 3"));
    EXPECT_EQ(0, filter->layer);
    EXPECT_EQ(0, filter->Command(0.0f, "WOBBLE 1 2"));
    EXPECT_EQ(0, filter->Command(0.0f, ""));
    EXPECT_EQ(0x00FF7F00u, filter->background);
}

TEST_F(FilterTest, FadeOutCoversThenStops) {
    filter->Command(10.0f, "FADEOUT 2 0 0 0");
    EXPECT_EQ(1, Fade().fadeOut);
    UpdateTargetSize();
    // One second into a two-second fade is a = 0.5, and 0.5 x 255 truncates to 127, the 0x7F in
    // the factor below.
    EXPECT_EQ(0, filter->Render(11.0f));
    ASSERT_EQ(1u, Draws());
    EXPECT_EQ(0x7F000000u, CachedRenderState(gfx::RS_TEXTUREFACTOR));  // black at alpha 127
    EXPECT_EQ(1u, CachedRenderState(gfx::RS_ALPHABLENDENABLE));
    EXPECT_EQ(gfx::CMP_LESSEQUAL, CachedRenderState(gfx::RS_ZFUNC));    // restored
    EXPECT_EQ(1u, CachedRenderState(gfx::RS_ZENABLE));
    // The cover spans the whole target.
    const auto& quad = device().screenDraws.back();
    ASSERT_EQ(4u, quad.size());
    EXPECT_FLOAT_EQ(static_cast<float>(GetTargetWidth()), quad[3].x);
    EXPECT_FLOAT_EQ(static_cast<float>(GetTargetHeight()), quad[3].y);

    device().ClearCalls();
    // Elapsed time equal to the duration already counts as over: 12 - 10 = 2. The cover is not
    // held at full black, so the frame shows again unless something else hides it.
    filter->Render(12.0f);
    EXPECT_EQ(0u, Draws());
    EXPECT_EQ(0, Fade().fadeOut);
    EXPECT_EQ(0, Fade().fadeIn);
}

TEST_F(FilterTest, FadeInWinsOverFadeOutWithTheLaterValues) {
    filter->Command(0.0f, "FADEIN 4 1 1 1");
    filter->Command(1.0f, "FADEOUT 2 1 0 0");
    uint32_t colour = 0;
    // Start, duration and colour come from the later FADEOUT, the direction from FADEIN: a = (1.5
    // - 1) / 2 = 0.25, k = 1 - a = 0.75, and 0.75 x 255 truncates to 191 = 0xBF over red. FADEIN's
    // own values would have given white at k = 0.625.
    ASSERT_TRUE(FadeCoverColor(1.5f, &colour));  // a = 0.25; FADEIN: k = 0.75
    EXPECT_EQ(0xBFFF0000u, colour);
    // A zero duration is over at once (and not a number at its start).
    filter->Command(5.0f, "FADEOUT 0 0 0 0");
    EXPECT_FALSE(FadeCoverColor(5.0f, &colour));
    // The fade-in flag was still set from the first command; it goes out with the shared duration.
    EXPECT_EQ(0, Fade().fadeIn);
}

TEST_F(FilterTest, NoiseShakeFollowsItsCurve) {
    filter->Command(3.0f, "NOISE 1 0.05");
    EXPECT_NEAR(0.025f, NoiseStrength(*filter, 3.15f), 1e-6f);  // half strength at +0.15 s
    EXPECT_EQ(1, filter->noise);

    filter->PostRender(3.15f);
    ASSERT_EQ(1u, device().screenDraws.size());
    const auto& lines = device().screenDraws[0];
    // The picture is drawn as 480 separate one-row strips of four vertices, 480 x 4 = 1920, and
    // two triangles, 480 x 2 = 960.
    ASSERT_EQ(1920u, lines.size());
    const auto calls = device().CallsOf("DrawIndexedPrimitiveUP");
    EXPECT_EQ(960u, calls[0].args[3]);
    const float m = 0.025f;
    // Even and odd rows take opposite signs, and 479 covers the last row. Row 0 shifts by
    // sin(1.75) x 0.025, about 0.0246; row 1 by sin(-0.75) x 0.025, about -0.0170.
    for (int i : {0, 1, 2, 479}) {
        const float sigma = i % 2 == 0 ? 1.0f : -1.0f;
        const float d = std::sin(sigma * 1.75f + static_cast<float>(i)) * m;
        EXPECT_NEAR(d, lines[i * 4].u, 1e-5f) << i;
        // Both ends of a row move by the same d, so the row slides sideways without being
        // stretched.
        EXPECT_NEAR(d + 1.0f, lines[i * 4 + 1].u, 1e-5f) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(i) - 0.5f, lines[i * 4].y);
        // The factor is 1/480, so the bottom of row 479 lands on v = 1.
        EXPECT_FLOAT_EQ(static_cast<float>(i + 1) * 0.0020833334f, lines[i * 4 + 3].v);
    }

    // At the end the frame is still drawn, unshaken, and the shake is over.
    device().ClearCalls();
    // Emptied as well, so that index 0 below is the new draw and not the shaken one.
    device().screenDraws.clear();
    filter->PostRender(4.0f);
    EXPECT_EQ(0, filter->noise);
    ASSERT_EQ(1u, device().screenDraws.size());
    // Vertex 4 is the left end of row 1, which was shifted at 3.15 s; zero here means the strength
    // has dropped to nothing.
    EXPECT_FLOAT_EQ(0.0f, device().screenDraws[0][4].u);
}

TEST_F(FilterTest, RoutingThroughTheRenderTexture) {
    ASSERT_EQ(0, SetUpFilterTargets(filter, true));
    ASSERT_NE(-1, filter->renderTexture);
    ASSERT_NE(-1, filter->depthSurface);

    // Off: the frame goes straight to the back buffer.
    device().ClearCalls();
    // With both the bypass and the noise flag at 0 there is no detour, even though the targets
    // exist.
    filter->PreRender(0.0f);
    filter->PostRender(0.0f);
    EXPECT_EQ(0u, device().CountOf("SetRenderTarget"));
    EXPECT_EQ(0u, Draws());

    filter->Command(0.0f, "BACKGROUND 0 0 1");
    // ON turns the detour through the texture on, which is the reverse of what the word suggests.
    filter->Command(0.0f, "BYPASS ON");
    device().ClearCalls();
    filter->PreRender(0.0f);
    // The reported target size follows the current target, so between PreRender and PostRender it
    // is that of the texture.
    EXPECT_FLOAT_EQ(512.0f, GetTargetWidth());
    const auto clears = device().CallsOf("Clear");
    ASSERT_EQ(1u, clears.size());
    EXPECT_EQ(0x000000FFu, clears[0].args[2]);
    filter->PostRender(0.0f);
    EXPECT_EQ(2u, device().CountOf("SetRenderTarget"));  // in and back out
    ASSERT_EQ(1u, Draws());
    const auto& quad = device().screenDraws.back();
    // The quad is moved by half a pixel, from -0.5 to 480 - 0.5 = 479.5, which lines texels up
    // with pixels under Direct3D 9 rules.
    EXPECT_FLOAT_EQ(-0.5f, quad[0].x);
    EXPECT_FLOAT_EQ(479.5f, quad[2].y);
    // Colour is white at both corners but alpha is 255 at one and 0 at the other; the stage takes
    // its alpha from these vertices.
    EXPECT_EQ(0xFFFFFFFFu, quad[0].diffuse);
    EXPECT_EQ(0x00FFFFFFu, quad[1].diffuse);
    EXPECT_EQ(gfx::TA_DIFFUSE, CachedStageState(0, gfx::TSS_ALPHAARG1));
}

TEST_F(FilterTest, MissingRenderTargetsStopStartUp) {
    // Makes the recording device refuse textures, so the set-up must report the failure by its
    // result and by a message box.
    device().failing.insert("CreateTexture");
    EXPECT_EQ(-1, SetUpFilterTargets(filter, true));
    ASSERT_FALSE(test::Boxes().empty());
    EXPECT_EQ("ERROR: Failed to initializa render to texture infrastructure. If your card supports this "
              "consider updating your drivers",
              test::Boxes().back());
}

TEST_F(FilterTest, BlurCommands) {
    // The rows run in order on one filter. The first number is the amount, and zero switches the
    // blur off; the last is the layer; the middle one touches none of the checked fields. BLUROFF
    // clears the switch alone, so amount and layer still show the row before it.
    const struct {
        const char* text;
        float amount;
        int layer;
        uint8_t on;
    } rows[] = {
        {"BLUR 0.2 0 3", 0.2f, 3, 1},
        {"BLUR 0 1 2", 0.0f, 2, 0},
        {"BLUR 0.5 9 1", 0.5f, 1, 1},
        {"BLUROFF", 0.5f, 1, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(0, layerFilter->Command(0.0f, row.text));
        EXPECT_FLOAT_EQ(row.amount, layerFilter->amount) << row.text;
        EXPECT_EQ(row.layer, layerFilter->blurLayer) << row.text;
        EXPECT_EQ(row.on, layerFilter->blurOn) << row.text;
    }
    // The base command still applies.
    EXPECT_EQ(0, layerFilter->Command(0.0f, "LAYER 5"));
    // The filter's own layer is separate from blurLayer, the one whose end triggers the blur.
    EXPECT_EQ(5, layerFilter->layer);
}

TEST_F(FilterTest, BlurNeedsTheFilterOn) {
    ASSERT_EQ(0, SetUpFilterTargets(filter, true));
    ASSERT_EQ(0, layerFilter->Load());
    layerFilter->Command(0.0f, "BLUR 0.2 0 3");
    device().ClearCalls();
    // Layer 3 is the blurred layer, but the detour is off, so the call leaves a trace and does not
    // touch the device.
    layerFilter->PostLayer(3, 1.0f);
    EXPECT_NE(std::string::npos, test::Traced().find("Filter has to be on!!!!\n"));
    EXPECT_TRUE(device().Calls().empty());

    // Other layers do nothing at all.
    test::Traced().clear();
    layerFilter->PostLayer(2, 1.0f);
    EXPECT_TRUE(test::Traced().empty());

    // With the filter on: accumulate (cleared once), then draw the accumulation back.
    filter->Command(0.0f, "BYPASS ON");
    // PreRender has to come first: the blur works on the picture being gathered in the texture.
    filter->PreRender(1.0f);
    device().ClearCalls();
    layerFilter->PostLayer(3, 1.0f);
    EXPECT_EQ(0, blurFresh);
    EXPECT_EQ(1u, device().CountOf("Clear"));
    EXPECT_EQ(2u, Draws());
    EXPECT_EQ(0x33000000u, CachedRenderState(gfx::RS_TEXTUREFACTOR));  // trunc(0.2 * 255) = 51
    EXPECT_EQ(0u, CachedRenderState(gfx::RS_ALPHABLENDENABLE));
    EXPECT_FLOAT_EQ(1.0f, device().screenDraws.back()[0].z);
    device().ClearCalls();
    // blurFresh is 0 by now, so the second pass adds to the accumulation instead of clearing it.
    layerFilter->PostLayer(3, 1.1f);
    EXPECT_EQ(0u, device().CountOf("Clear"));
    // Closes the PreRender above, so the test doesn't end with the texture as target.
    filter->PostRender(1.1f);
}

TEST_F(FilterTest, FadeToEffectLooksUpTheUpperCaseName) {
    Effect* scene = FindEffect("ESCENA_00");
    ASSERT_NE(nullptr, scene);
    // A layer other than the reset value of 0, to show that the filter takes over the layer of its
    // target.
    scene->layer = 4;
    EXPECT_EQ(0, layerFilter->Command(0.0f, "FADETOEFFECT 1 escena_00"));
    EXPECT_EQ(scene, layerFilter->target);
    EXPECT_EQ(layerFilter, scene->owner);
    EXPECT_EQ(4, layerFilter->layer);
    EXPECT_EQ(1, layerFilter->fadeToEffect);
    // The effect is shared with other tests and ResetFilters does not touch it. It is put back
    // here, before an assertion further down could leave the test early.
    scene->owner = nullptr;
    scene->layer = 0;

    EXPECT_EQ(-1, layerFilter->Command(0.0f, "FADETOEFFECT 1 NOPE"));
    ASSERT_FALSE(test::Boxes().empty());
    EXPECT_EQ("ERROR: Effect not found NOPE", test::Boxes().back());

    // Without routing it traces and answers -1 (the effect keeps running).
    test::Traced().clear();
    EXPECT_EQ(-1, layerFilter->Render(2.0f));
    EXPECT_NE(std::string::npos, test::Traced().find("Filter has to be on!!!!\n"));
}

}  // namespace
}  // namespace zep
