// Scene drawing over a recording device: camera, depth clear, lights, fog, culling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/state_cache.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "tests/render/render_fixture.h"
#include "tests/scene/scene_bytes.h"

using namespace zep;
using namespace scenetest;

namespace {
// Loads small scene files built in memory and checks the camera pose, the device calls and the
// render states that come out of them. The fixture gives each test an empty Scene on a recording
// device; a test loads its bytes, sets scene fields directly, then calls Draw, DrawObject or the
// camera functions. Results are read from three places: the log of device calls, the device's
// current state and the cached render states. This tolerance covers rounding in computed values,
// while values that must be passed through or reset are compared exactly.
constexpr float kEps = 1e-4f;

// For a camera rotation, rows 0, 1 and 2 are the screen's right, the screen's up and the viewing
// direction in world space.
Vec3 Row(const Matrix3& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// Sums over the priority buckets, so a test need not know which one an object's parts went to.
// Callers compare the sum before and after, as nothing empties the queue in between.
int Queued() {
    int n = 0;
    for (int p = 0; p < kPriorityBuckets; ++p) n += QueuedItemCount(p);
    return n;
}

class SceneDrawTest : public zep::test::RenderTest {
protected:
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    void Load(const Bytes& f) { ASSERT_EQ(scene.ReadBytes(f.b.data(), f.b.size()), 0); }
    // Reads the device's current state and not the call log, so a light left on by an earlier Draw
    // shows up too.
    bool LightEnabled(uint32_t slot) { return GetDevice()->State().lightOn[slot]; }
    Scene scene;
};
}  // namespace

TEST_F(SceneDrawTest, IdentityCameraLooksDownMinusYWithZUp) {
    Load(File({}, {}, {CameraRecord("c", 90, 0, 0, 0)}));
    Vec3 p;
    Quat q;
    float fov;
    ASSERT_EQ(SceneCameraPose(scene, 0, p, q, fov), 0);
    // The record stores the identity quaternion, yet the pose is not the identity: the axes are
    // turned so that z is up in the world.
    const Matrix3 r = QuatToRotation(q);
    const Vec3 x = Row(r, 0), y = Row(r, 1), z = Row(r, 2);
    EXPECT_NEAR(x.x, 1, kEps);
    EXPECT_NEAR(y.z, 1, kEps);   // screen up is world +z
    EXPECT_NEAR(z.y, -1, kEps);  // looking along world -y
    EXPECT_EQ(fov, 90);
    // A point ahead and above lands in the upper half of the screen, a point to the
    // right on the right.
    Camera cam;
    InitCamera(cam);
    ASSERT_EQ(ComputeCamera(scene, cam, 0), 0);
    // Both points lie 10 units ahead, one raised by 3 and the other moved 3 to the right. They are
    // transformed in place, and mostly the signs matter.
    Vec3 pts[2] = {{0, -10, 3}, {3, -10, 0}};
    TransformPoints(MatrixMultiply(cam.view, cam.projection), pts, pts, 2);
    EXPECT_NEAR(pts[0].x, 0, kEps);
    EXPECT_GT(pts[0].y, 0);
    EXPECT_GT(pts[1].x, 0);
    EXPECT_NEAR(pts[1].y, 0, kEps);
    // A scene that was never read has no camera, which is reported as -1.
    Scene empty;
    EXPECT_EQ(ComputeCamera(empty, cam, 0), -1);
}

TEST_F(SceneDrawTest, ShakeFadesOutAndEndsForGood) {
    Load(File({}, {}, {CameraRecord("c")}));
    scene.noiseX = 1;  // along the camera's own x axis: world x
    scene.noiseStart = 10;
    scene.noiseDuration = 2;
    const struct {
        // The strength k falls linearly from 1 to 0 over the duration: at t = 11.5 it is 1 - (11.5
        // - 10) / 2 = 0.25.
        float t, k;
    } rows[] = {{10, 1}, {11, 0.5f}, {11.5f, 0.25f}};
    for (const auto& r : rows) {
        // Works out the expected offset by replaying the random sequence from a fixed seed. The
        // pose uses the third draw for x, so two are thrown away first.
        std::srand(7);
        std::rand();
        std::rand();
        // fmod brings the scaled draw below 1, and 2 * value - 1 spreads it over -1 up to 1.
        const float rx = 2.0f * std::fmod(float(std::rand()) * 3.0518509e-05f, 1.0f) - 1.0f;  // the third draw
        // Seeded again so that SceneCameraPose starts from the same sequence; a draw in between
        // would break the match.
        std::srand(7);
        Vec3 p;
        Quat q;
        float fov;
        ASSERT_EQ(SceneCameraPose(scene, r.t, p, q, fov), 0);
        EXPECT_NEAR(p.x, rx * r.k, kEps) << r.t;
        EXPECT_NEAR(p.y, 0, kEps);
        EXPECT_NEAR(p.z, 0, kEps);
    }
    Vec3 p;
    Quat q;
    float fov;
    // Time 12 is exactly start plus duration. The pose call itself clears the noise fields, which
    // is why going back to 11 afterwards gives no shake.
    ASSERT_EQ(SceneCameraPose(scene, 12, p, q, fov), 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(scene.noiseX, 0);
    EXPECT_EQ(scene.noiseDuration, 0);
    ASSERT_EQ(SceneCameraPose(scene, 11, p, q, fov), 0);  // stays off, even earlier
    EXPECT_EQ(p.x, 0);
}

TEST_F(SceneDrawTest, DepthIsClearedOnlyInsideTheViewport) {
    Load(File({Object("a", {Part(3, "")}, -1, 0, -10, 0)}, {}, {CameraRecord("c")}));
    // Right half of the screen: x runs from 320 to 640, while y keeps its full 0 to 480.
    scene.viewportX = 320;
    scene.viewportWidth = 320;
    SetFrameTime(1);
    scene.Draw();
    ASSERT_EQ(device().screenDraws.size(), 1u);
    const auto& quad = device().screenDraws[0];
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[0].x, 320);
    EXPECT_FLOAT_EQ(quad[1].x, 640);
    EXPECT_FLOAT_EQ(quad[0].y, 0);
    EXPECT_FLOAT_EQ(quad[2].y, 480);
    // Depth 1 is the far end of the range, so the quad resets depth inside the viewport without
    // touching the rest of the screen.
    for (const auto& v : quad) {
        EXPECT_EQ(v.z, 1);
        EXPECT_EQ(v.rhw, 1);
    }
    // Depth written, colour masked off for the quad, then restored.
    const auto texts = device().Texts();
    // Index of the first matching call, or the length of the log when there is none.
    auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    const auto quadDraw = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
                              return t.rfind("DrawIndexedPrimitiveUP", 0) == 0;
                          }) - texts.begin();
    EXPECT_LT(at("SetRenderState 168 0"), quadDraw);
    EXPECT_GT(at("SetRenderState 168 15"), quadDraw);
    EXPECT_EQ(CachedRenderState(gfx::RS_ZFUNC), gfx::CMP_LESSEQUAL);
    EXPECT_EQ(CachedRenderState(gfx::RS_ZWRITEENABLE), 1u);
    const auto vps = device().CallsOf("SetViewport");
    ASSERT_FALSE(vps.empty());
    EXPECT_EQ(vps.back().args[0], 320u);
    EXPECT_EQ(vps.back().args[2], 320u);
    EXPECT_EQ(vps.back().args[3], 480u);
    EXPECT_GE(device().CountOf("DrawIndexedPrimitive"), 1u);  // the object in front was drawn
}

TEST_F(SceneDrawTest, LightsUseAtMostEightSlots) {
    // No light, one light, and one more than there are slots. Light i stands at x = i, so the
    // position in a slot tells which light filled it; with nine, the last gets no slot.
    for (int lights : {0, 1, 9}) {
        std::vector<Bytes> records;
        for (int i = 0; i < lights; ++i) records.push_back(PointLight(float(i), 0, 0));
        Load(File({}, records, {CameraRecord("c")}));
        // Leaves only this Draw in the log, so a switch-on from the previous count cannot be
        // mistaken for one of its own.
        device().ClearCalls();
        scene.Draw();
        for (int slot = 0; slot < 8; ++slot) {
            EXPECT_EQ(LightEnabled(slot), slot < lights) << lights << " " << slot;
            if (slot < lights) {
                EXPECT_EQ(GetDevice()->State().lights[slot].position.x, float(slot)) << lights;
            }
        }
        EXPECT_EQ(CachedRenderState(gfx::RS_LIGHTING), 0u);  // switched off again at the end
        const auto sets = device().CallsOf("SetRenderState");
        bool lit = false;
        for (const auto& c : sets)
            if (c.args[0] == gfx::RS_LIGHTING && c.args[1] == 1) lit = true;
        // Without lights, lighting must not be switched on even for a moment, which the state at
        // the end could not show.
        EXPECT_EQ(lit, lights > 0);
    }
}

TEST_F(SceneDrawTest, FogIsSetWhileDrawingAndOffAfter) {
    Load(File({}, {}, {CameraRecord("c")}));
    scene.fogEnabled = true;
    scene.fogStart = 10;
    scene.fogEnd = 100;
    scene.fogColour = 0x00FF7F00;
    scene.Draw();
    const auto texts = device().Texts();
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("SetRenderState 28 1"));
    // Render states are integers, so the log holds the fog distances in the form FloatStateValue
    // gives them.
    EXPECT_TRUE(has("SetRenderState 36 " + std::to_string(FloatStateValue(10))));
    EXPECT_TRUE(has("SetRenderState 37 " + std::to_string(FloatStateValue(100))));
    EXPECT_TRUE(has("SetRenderState 34 " + std::to_string(0x00FF7F00u)));
    EXPECT_TRUE(has("SetRenderState 35 3"));
    // Switched off again so that whatever is drawn after the scene is not fogged.
    EXPECT_EQ(CachedRenderState(gfx::RS_FOGENABLE), 0u);
}

TEST_F(SceneDrawTest, CullingSkipsObjectsOutsideButStillVisitsTheirChildren) {
    // Camera at the origin looking along -y. "behind" is behind the eye; its child sits
    // 20 units back in front of the camera; "hidden" (a "*" name) has a visible child.
    Load(File({Object("behind", {Part(3, "")}, -1, 0, 10, 0), Object("child", {Part(3, ""), Part(3, "")}, 0, 0, -20, 0),
               Object("*hidden", {Part(3, "")}, -1, 0, -10, 0), Object("under", {Part(3, "")}, 2, 0, 0, 0),
               Object("far", {Part(3, "")}, -1, 0, -5000, 0), Object("edge", {Part(3, "")}, -1, 0, 0.5f, 0)},
              {}, {CameraRecord("c")}));
    Camera cam;
    InitCamera(cam);
    ASSERT_EQ(ComputeCamera(scene, cam, 0), 0);
    const struct {
        const char* name;
        int items;
    } rows[] = {{"BEHIND", 2}, {"*HIDDEN", 0}, {"FAR", 0}, {"EDGE", 1}};
    for (const auto& r : rows) {
        SceneObject* o = scene.FindObject(r.name);
        ASSERT_NE(o, nullptr);
        const int before = Queued();
        o->DrawObject(cam);
        EXPECT_EQ(Queued() - before, r.items) << r.name;  // BEHIND: only its child's two parts
    }
    const SceneObject* child = scene.FindObject("CHILD");
    // The child's -20 plus the parent's 10 gives -10, so the matrix is worked out even under a
    // culled parent.
    EXPECT_NEAR(child->worldPosition.y, -10, kEps);  // parent's world matrix applied
    EXPECT_EQ(child->mesh->items[1].world.m[3][1], child->worldMatrix.m[3][1]);
    // The sort distance: |world position - eye - third view row|.
    const Vec3 d = {child->worldPosition.x - cam.sortOffset.x, child->worldPosition.y - cam.sortOffset.y,
                    child->worldPosition.z - cam.sortOffset.z};
    EXPECT_NEAR(child->mesh->items[0].sortDistance, Length(d), kEps);
    // DrawObject only queues; this draws what the rows above left waiting.
    DrawQueue();
}

TEST_F(SceneDrawTest, EmptyScenesDrawNothing) {
    scene.Draw();
    Load(File({Object("a", {Part(3, "")})}));  // objects but no camera
    scene.Draw();
    // Not even the depth clear is sent when there is no camera.
    EXPECT_EQ(device().Calls().size(), 0u);
}

TEST_F(SceneDrawTest, CameraTracksRunOnTheSceneClock) {
    Bytes tracks;
    // One movement track going from x = 0 to x = 10 and one field-of-view track going from 40 to
    // 80, both for camera 0.
    tracks.U32(1).U32(2).F32(1).V3(0, 0, 0).Q(1, 0, 0, 0).V3(10, 0, 0).Q(1, 0, 0, 0).U32(2).S32(0);
    tracks.U32(1).U32(2).U32(1).F32(40).F32(80).U32(2).S32(0);
    Load(File({}, {}, {CameraRecord("c", 60)}, tracks));
    scene.timeOrigin = 100;
    scene.cameras[0].SetTimeOrigin(0);  // the camera's own origin is not used
    Vec3 p;
    Quat q;
    float fov;
    ASSERT_EQ(SceneCameraPose(scene, 100.25f, p, q, fov), 0);
    // Scene time is 100.25 - 100 = 0.25, a quarter of the way: x = 2.5 and field of view 40 + 0.25
    // * 40 = 50. With the camera's own origin of 0 the time would be 100.25.
    EXPECT_NEAR(p.x, 2.5f, kEps);
    EXPECT_NEAR(fov, 50, kEps);
    // Without a track the field of view falls back to the value in the camera record.
    scene.cameras[0].fovTrack = nullptr;
    ASSERT_EQ(SceneCameraPose(scene, 100.25f, p, q, fov), 0);
    EXPECT_EQ(fov, 60);
    scene.currentCamera = 1;  // beyond the table: no camera to look through
    EXPECT_EQ(SceneCameraPose(scene, 0, p, q, fov), -1);
}
