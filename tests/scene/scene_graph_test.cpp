// Scene graph: track sampling, scene time, camera choice, transforms, baking and bounds.
#include <gtest/gtest.h>

#include "scene/scene.h"
#include "tests/scene/scene_bytes.h"
#include "tests/scene/scene_test_clock.h"

using namespace zep;
using namespace scenetest;

namespace {
// Checks track sampling, scene time, camera choice, baking and bounds on hand-built tracks and
// small scenes read from bytes in memory. The samplers take a time in seconds directly, while
// ObjectTransform works from the test clock and the object's time origin, so SetTestNow must run
// before SetTime and before a transform is read. The scene cases load a file first and then
// compare public fields.
constexpr float kEps = 1e-4f;

KeyTrack RampTrack(uint32_t keys, float rate) {
    KeyTrack t;
    t.keyCount = keys;
    t.keysPerSecond = rate;
    for (uint32_t k = 0; k < keys; ++k) t.keys.push_back({{float(k), 0, 0}, kIdentityQuat});
    return t;
}
}  // namespace

TEST(SceneTracks, KeyTrackLoopsOverAllButTheLastKey) {
    // Period (5 - 1) / 10 = 0.4 s. Before 0, floor(-0.5) = -1 read as unsigned is
    // 4294967295, which is 3 modulo 4: halfway between keys 3 and 4.
    const KeyTrack t = RampTrack(5, 10);
    const struct {
        float s, x;
    } rows[] = {
        {0.0f, 0.0f}, {0.05f, 0.5f}, {0.25f, 2.5f}, {0.39f, 3.9f}, {0.4f, 0.0f},
        {0.45f, 0.5f}, {0.8f, 0.0f}, {-0.05f, 3.5f},
    };
    for (const auto& r : rows) {
        Vec3 p;
        Quat q;
        SampleKeyTrack(t, r.s, p, q);
        EXPECT_NEAR(p.x, r.x, 2e-3f) << r.s;
    }
    // Rotation is slerped between the neighbouring keys.
    KeyTrack spin = RampTrack(2, 1);
    // Quaternions are stored w first, so this is a half turn about z. Halfway there is a quarter
    // turn, with w = z = cos 45 degrees = 0.7071.
    spin.keys[1].rotation = {0, 0, 0, 1};
    Vec3 p;
    Quat q;
    SampleKeyTrack(spin, 0.5f, p, q);
    EXPECT_NEAR(q.w, 0.70710677f, kEps);
    EXPECT_NEAR(q.z, 0.70710677f, kEps);
}

// The last value blends back into the first, so the period is 4 / 2 = 2 s, not 1.5 s: 1.75 s is
// position 3.5, halfway from 40 to 10, which is 25.
TEST(SceneTracks, FloatTrackWrapsFromLastToFirst) {
    FloatTrack t;
    t.keyCount = 4;
    t.keysPerSecond = 2;
    t.values = {10, 20, 30, 40};
    const struct {
        float s, v;
    } rows[] = {{0, 10}, {0.25f, 15}, {1.5f, 40}, {1.75f, 25}, {2.0f, 10}, {2.25f, 15}};
    for (const auto& r : rows) EXPECT_NEAR(SampleFloatTrack(t, r.s, -1), r.v, kEps) << r.s;
    EXPECT_EQ(SampleFloatTrack(FloatTrack{}, 1, 33), 33);  // no values: the fallback
}

TEST(SceneGraph, SetTimeStartsSceneTimeNowForEveryTarget) {
    Scene s;
    ASSERT_EQ(s.ReadBytes(File({Object("a", {Part(3, "")})}, {PointLight(0, 0, 0)}, {CameraRecord("c")}).b.data(),
                          File({Object("a", {Part(3, "")})}, {PointLight(0, 0, 0)}, {CameraRecord("c")}).b.size()),
              0);
    KeyTrack t = RampTrack(11, 1);  // x = scene time, 10 s period
    s.objects[0].SetTrack(&t);
    SetTestNow(100);
    // The origin is now minus the wanted time, 100 - 2.5 = 97.5. One second later the scene time
    // is 101 - 97.5 = 3.5.
    s.SetTime(2.5f);
    EXPECT_FLOAT_EQ(s.timeOrigin, 97.5f);
    EXPECT_FLOAT_EQ(s.objects[0].timeOrigin, 97.5f);
    EXPECT_FLOAT_EQ(s.lights[0].timeOrigin, 97.5f);
    EXPECT_FLOAT_EQ(s.cameras[0].timeOrigin, 97.5f);
    EXPECT_FLOAT_EQ(s.cameras[0].fovTimeOrigin, 97.5f);
    SetTestNow(101);
    Vec3 p;
    Quat q;
    ObjectTransform(s.objects[0], p, q);
    EXPECT_NEAR(p.x, 3.5f, kEps);
    s.objects[0].SetTrack(nullptr);
    ObjectTransform(s.objects[0], p, q);  // without a track: the rest pose
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(q.w, 1);
}

TEST(SceneGraph, SelectCameraIgnoresCaseAndTheLastMatchWins) {
    const Bytes f = File({}, {}, {CameraRecord("Front"), CameraRecord("side"), CameraRecord("FRONT"), CameraRecord("top")});
    Scene s;
    ASSERT_EQ(s.ReadBytes(f.b.data(), f.b.size()), 0);
    // The rows share one scene, so their order counts: a name without a match keeps the earlier
    // choice, as "nothing" keeps the 2 set by "front".
    const struct {
        const char* name;
        int expected;
    } rows[] = {{"SIDE", 1}, {"front", 2}, {"nothing", 2}, {"TOP", 3}, {"", 3}};
    for (const auto& r : rows) {
        s.SelectCamera(r.name);
        EXPECT_EQ(s.currentCamera, r.expected) << r.name;
    }
}

TEST(SceneGraph, ClearKeepsTheSceneSettings) {
    const Bytes f = File({Object("a", {Part(3, "")})}, {}, {CameraRecord("a"), CameraRecord("b")});
    Scene s;
    ASSERT_EQ(s.ReadBytes(f.b.data(), f.b.size()), 0);
    s.fogEnabled = true;
    s.viewportX = 320;
    s.noiseX = 2;
    s.timeOrigin = 7;
    s.currentCamera = 1;
    // The camera index survives even with no cameras left, so code that uses currentCamera has to
    // check it against CameraCount().
    EXPECT_EQ(s.Clear(), 0);
    EXPECT_EQ(s.ObjectCount(), 0);
    EXPECT_EQ(s.CameraCount(), 0);
    EXPECT_TRUE(s.fogEnabled);
    EXPECT_EQ(s.viewportX, 320);
    EXPECT_EQ(s.noiseX, 2);
    EXPECT_EQ(s.timeOrigin, 7);
    EXPECT_EQ(s.currentCamera, 1);
}

TEST(SceneGraph, BakeTransformAndBounds) {
    const Bytes f = File({Object("a", {Part(3, "")})});
    Scene s;
    ASSERT_EQ(s.ReadBytes(f.b.data(), f.b.size()), 0);
    Mesh& m = *s.objects[0].mesh;
    const std::vector<MeshVertex> before = m.vertices;
    BakeTransform(m, {1, 2, 3}, kIdentityQuat);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(m.vertices[i].x, before[i].x + 1, kEps);
        EXPECT_NEAR(m.vertices[i].y, before[i].y + 2, kEps);
        EXPECT_NEAR(m.vertices[i].z, before[i].z + 3, kEps);
        EXPECT_EQ(m.vertices[i].nz, before[i].nz);
    }
    const Bounds b = MeshBounds(m);
    EXPECT_NEAR(b.min.x, 1, kEps);
    EXPECT_NEAR(b.max.z, 6, kEps);
    // The turn comes before the shift: the vertex at x = 1 goes to -1 and then to -11, where
    // shifting first would give 9. A maximum seeded with 0 would fail the check below.
    BakeTransform(m, {-10, 0, 0}, QuatFromAxisAngle(3.1415927f, {0, 1, 0}));  // every x negative
    EXPECT_LT(MeshBounds(m).max.x, 0);
    EXPECT_EQ(MeshBounds(Mesh{}).min.x, kBoundsInfinity);
}
