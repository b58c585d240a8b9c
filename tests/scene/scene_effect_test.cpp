// The scene effects: registration, LOAD, viewport morphs, fog colours, FORWARD, SHOW/HIDE.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "scene/scene_effect.h"
#include "scene/scene_reader.h"
#include "tests/render/render_fixture.h"
#include "tests/scene/scene_bytes.h"

using namespace zep;
using namespace scenetest;

namespace {

// Drives one scene effect through its text commands and checks the effect's fields, its scene and
// the number of depth-clear draws. The effect instances are shared by the whole program and
// outlive a test, so the fixture puts instance 3 back to its starting state both before and after
// each one. Most tests write a small scene file, send LOAD, then pass times by hand to Command and
// Render. The frame clock is separate from those arguments, so tests that depend on time set both.
class SceneEffectTest : public zep::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        fx = GetSceneEffect(3);
        ResetEffect();
    }
    void TearDown() override {
        // Done before the base class shuts down, while the render system the scene was loaded with
        // is still up.
        ResetEffect();
        RenderTest::TearDown();
    }
    void ResetEffect() {
        // Shut empties the scene but leaves the loaded flag and the other settings alone, so they
        // are reset one by one below.
        fx->Shut();
        fx->startOffset = 0;
        fx->forwardPending = false;
        fx->loaded = false;
        fx->shown = true;
        fx->morphing = false;
        // Order is x, y, width, height: 0, 0, 640, 480, the full screen. The morph's starting
        // rectangle gets the same values.
        for (int i = 0; i < 4; ++i) fx->viewport[i] = fx->morphFrom[i] = i < 2 ? 0.0f : (i == 2 ? 640.0f : 480.0f);
        fx->scene.fogEnabled = false;
        fx->scene.noiseDuration = 0;
    }
    // Names on disk are lower case; the file system lower-cases what it is asked for.
    void WriteScene(std::string title, const Bytes& f) {
        // The cast matters: tolower is undefined for negative char values.
        for (char& c : title) c = char(std::tolower(static_cast<unsigned char>(c)));
        zep::test::WriteText("data/scenesbin/" + title + ".3px", std::string(f.b.begin(), f.b.end()));
    }
    void ExpectViewport(float x, float y, float w, float h, float eps = 0.01f) {
        EXPECT_NEAR(fx->scene.viewportX, x, eps);
        EXPECT_NEAR(fx->scene.viewportY, y, eps);
        EXPECT_NEAR(fx->scene.viewportWidth, w, eps);
        EXPECT_NEAR(fx->scene.viewportHeight, h, eps);
    }
    SceneEffect* fx = nullptr;
};

// One object 10 units in front of the cameras, and two cameras: "main" is index 0 and "side" is
// index 1.
Bytes SmallScene() { return File({Object("a", {Part(3, "")}, -1, 0, -10, 0)}, {}, {CameraRecord("main"), CameraRecord("side")}); }

}  // namespace

TEST_F(SceneEffectTest, SixteenInstancesAreRegistered) {
    for (int i = 0; i < kSceneEffectCount; ++i) {
        char name[16];
        // Numbers are padded to two digits, from ESCENA_00 to ESCENA_15; index 16 must be unknown
        // both by number and by name.
        std::snprintf(name, sizeof name, "ESCENA_%02d", i);
        EXPECT_EQ(FindEffect(name), GetSceneEffect(i)) << name;
    }
    EXPECT_EQ(GetSceneEffect(16), nullptr);
    EXPECT_EQ(FindEffect("ESCENA_16"), nullptr);
}

TEST_F(SceneEffectTest, LoadOpensTheTitleOnlyAndFailuresKeepTheState) {
    WriteScene("CITY", SmallScene());
    // Folders and extension are dropped from the argument, so this opens data/scenesbin/city.3px.
    EXPECT_EQ(fx->Command(0, "LOAD MAPS/OLD/CITY.MAX"), 0);
    EXPECT_TRUE(fx->loaded);
    EXPECT_EQ(fx->scene.ObjectCount(), 1);

    // Cleared by hand to see that a failed LOAD does not set it; further down it is set by hand to
    // see that a failure does not clear it.
    fx->loaded = false;
    EXPECT_EQ(fx->Command(0, "LOAD NOWHERE"), -1);
    EXPECT_FALSE(fx->loaded);
    EXPECT_EQ(fx->Command(0, "LOAD"), -1);

    Bytes old = SmallScene();
    // The version comes first in the file, low byte first, so this turns version 6 into 5.
    old.b[0] = 5;
    WriteScene("OLD", old);
    fx->loaded = true;
    EXPECT_EQ(fx->Command(0, "LOAD OLD"), -1);
    EXPECT_TRUE(fx->loaded);  // unchanged
    // Exactly one box: the missing file and the missing argument above failed without one.
    ASSERT_EQ(zep::test::Boxes().size(), 1u);
    EXPECT_EQ(zep::test::Boxes()[0], kOldSceneVersionMessage);
    // The failed read left the scene empty: Render must not draw it.
    device().ClearCalls();
    EXPECT_EQ(fx->Render(0), 1);
    EXPECT_EQ(device().CountOf("DrawIndexedPrimitiveUP"), 0u);
}

TEST_F(SceneEffectTest, ViewportMorphFollowsItsCurve) {
    WriteScene("S", SmallScene());
    ASSERT_EQ(fx->Command(0, "LOAD S"), 0);
    ASSERT_EQ(fx->Command(10, "VIEWPORTMORPH 0 0 320 240 1"), 0);
    const struct {
        // The share of the way covered is 1 / (1 + exp(-20 * (t - 0.15))). At t = 0 it is already
        // 0.0474, so the width starts at about 625 and not 640; at t = 0.15 it is one half, giving
        // 480 by 360.
        float now, w, h;
    } rows[] = {{10.0f, 640 - 320 * 0.0474f, 480 - 240 * 0.0474f}, {10.15f, 480, 360}, {10.999f, 320, 240}};
    for (const auto& r : rows) {
        SetFrameTime(r.now);
        fx->Render(r.now);
        ExpectViewport(0, 0, r.w, r.h, 0.1f);
        EXPECT_TRUE(fx->morphing) << r.now;
    }
    SetFrameTime(11);
    fx->Render(11);
    // No tolerance here: once the duration is over the target is copied exactly and the morph
    // ends.
    ExpectViewport(0, 0, 320, 240, 0);
    EXPECT_FALSE(fx->morphing);

    // A short morph snaps to the target before its curve gets there.
    ASSERT_EQ(fx->Command(20, "VIEWPORTMORPH 320 0 320 480 0.1"), 0);
    fx->UpdateViewport(20.099f);
    // 0.099 seconds in, the exponent is 1.02 and k is about 0.265, so x is near 85 and the height
    // near 304. One millisecond later the viewport jumps to the target.
    const float k = 1 / (1 + std::exp(-20 * (20.099f - 20 - 0.15f)));
    EXPECT_NEAR(k, 0.265f, 0.01f);
    ExpectViewport(320 * k, 0, 320, 240 + 240 * k, 0.05f);
    fx->UpdateViewport(20.1f);
    ExpectViewport(320, 0, 320, 480, 0);

    // VIEWPORT during a morph redirects it; without one it applies at the next Render.
    ASSERT_EQ(fx->Command(30, "VIEWPORTMORPH 0 0 640 480 1"), 0);
    ASSERT_EQ(fx->Command(30, "VIEWPORT 0 0 100 100"), 0);
    EXPECT_TRUE(fx->morphing);
    // The VIEWPORT rectangle has replaced the morph's target, so the end of the morph lands on 100
    // by 100.
    fx->UpdateViewport(31);
    ExpectViewport(0, 0, 100, 100, 0);
}

TEST_F(SceneEffectTest, FogNoiseCameraAndTime) {
    WriteScene("S", SmallScene());
    ASSERT_EQ(fx->Command(0, "LOAD S"), 0);
    const struct {
        const char* text;
        // Components are scaled by 255 and cut to whole numbers: 0.5 gives 127, or 7F. In the last
        // row 2 clamps to FF and -1 to 00.
        uint32_t colour;
    } fog[] = {{"FOG ON 10 100 1 0.5 0", 0x00FF7F00u}, {"FOG ON 1 2 0 0 1", 0x000000FFu}, {"FOG ON 1 2 2 -1 0.5", 0x00FF007Fu}};
    for (const auto& r : fog) {
        EXPECT_EQ(fx->Command(0, r.text), 0);
        EXPECT_TRUE(fx->scene.fogEnabled);
        EXPECT_EQ(fx->scene.fogColour, r.colour) << r.text;  // out-of-range components clamp
    }
    EXPECT_EQ(fx->scene.fogStart, 1);
    EXPECT_EQ(fx->Command(0, "FOG OFF"), 0);
    EXPECT_FALSE(fx->scene.fogEnabled);
    EXPECT_EQ(fx->scene.fogEnd, 2);  // kept

    EXPECT_EQ(fx->Command(5, "NOISE 1 2 3 4"), 0);
    EXPECT_EQ(fx->scene.noiseZ, 3);
    // The start is the time passed to Command, not an argument of NOISE.
    EXPECT_EQ(fx->scene.noiseStart, 5);
    EXPECT_EQ(fx->scene.noiseDuration, 4);

    EXPECT_EQ(fx->Command(0, "CAMERA SIDE"), 0);
    EXPECT_EQ(fx->scene.currentCamera, 1);
    // An unknown camera name is not an error and keeps the current camera.
    EXPECT_EQ(fx->Command(0, "CAMERA NONE"), 0);
    EXPECT_EQ(fx->scene.currentCamera, 1);

    SetFrameTime(50);
    EXPECT_EQ(fx->Command(50, "SETTIME 2.5"), 0);
    // The origin is set so that the scene reads 2.5 at time 50: 50 - 2.5 = 47.5.
    EXPECT_FLOAT_EQ(fx->scene.timeOrigin, 47.5f);
    EXPECT_EQ(fx->Command(0, "LAYER 5"), 0);  // the base commands still work
    EXPECT_EQ(fx->layer, 5);
    // Unknown commands and empty text are accepted and return 0.
    EXPECT_EQ(fx->Command(0, "WHATEVER 1 2"), 0);
    EXPECT_EQ(fx->Command(0, ""), 0);
}

TEST_F(SceneEffectTest, ForwardAdvancesTheStartWhileShown) {
    WriteScene("S", SmallScene());
    ASSERT_EQ(fx->Command(0, "LOAD S"), 0);
    SetFrameTime(10);
    fx->Command(10, "FORWARD");
    SetFrameTime(10.1f);  // s = 0.977: not yet
    fx->Render(10.1f);
    EXPECT_EQ(fx->startOffset, 0);
    SetFrameTime(10.12f);
    fx->Render(10.12f);
    // One FORWARD moves the offset by one whole step, and only when its curve has come far enough.
    EXPECT_EQ(fx->startOffset, 1);

    fx->Command(11, "HIDE");
    SetFrameTime(11);
    fx->Command(11, "FORWARD");
    SetFrameTime(12);
    fx->Render(12);
    EXPECT_EQ(fx->startOffset, 1);  // hidden: nothing advances, nothing is drawn
    // The request waits while the effect is hidden, and the first Render after SHOW completes it.
    EXPECT_TRUE(fx->forwardPending);
    fx->Command(12, "SHOW");
    fx->Render(12);
    EXPECT_EQ(fx->startOffset, 2);

    SetFrameTime(100);
    EXPECT_EQ(fx->Start(100), 0);
    // Start takes the offset off the current time: 100 - 2 = 98.
    EXPECT_FLOAT_EQ(fx->scene.timeOrigin, 98);  // scene time 2 now
}

TEST_F(SceneEffectTest, RenderDrawsOnlyWhenLoadedShownAndNotShut) {
    device().ClearCalls();
    EXPECT_EQ(fx->Render(0), 1);  // not loaded
    EXPECT_EQ(device().CountOf("DrawIndexedPrimitiveUP"), 0u);
    WriteScene("S", SmallScene());
    ASSERT_EQ(fx->Command(0, "LOAD S"), 0);
    EXPECT_EQ(fx->Render(0), 1);
    // The depth clear is sent once per drawn scene, so this running count tells whether Render
    // drew.
    EXPECT_EQ(device().CountOf("DrawIndexedPrimitiveUP"), 1u);  // the depth clear
    fx->Command(0, "HIDE");
    EXPECT_EQ(fx->Render(0), 1);
    EXPECT_EQ(device().CountOf("DrawIndexedPrimitiveUP"), 1u);
    fx->Command(0, "SHOW");
    EXPECT_EQ(fx->Shut(), 0);
    // Loaded stays set after Shut, so it is the empty scene that keeps Render from drawing.
    EXPECT_TRUE(fx->loaded);
    EXPECT_EQ(fx->Render(0), 1);  // empty after Shut: nothing drawn
    EXPECT_EQ(device().CountOf("DrawIndexedPrimitiveUP"), 1u);
}
