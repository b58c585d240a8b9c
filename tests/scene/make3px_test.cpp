// make3px: a glTF scene converted and read back gives the source's numbers in the demo's axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "scene/camera.h"
#include "scene/scene.h"
#include "tests/scene/scene_test_clock.h"
#include "tools/make3px/px_writer.h"
#include "tools/make3px/scene_converter.h"

using namespace zep;
using namespace zep::make3px;

namespace {
constexpr float kEps = 1e-3f;

std::string Fixture(const char* name) {
    return std::string(ZEP_SCENE_FIXTURES) + "/" + name;
}

void ExpectVec(const Vec3& a, const Vec3& e, float eps = kEps) {
    EXPECT_NEAR(a.x, e.x, eps);
    EXPECT_NEAR(a.y, e.y, eps);
    EXPECT_NEAR(a.z, e.z, eps);
}

// Converts and reads back.
void Convert(const std::string& path, const ConvertOptions& options, Scene& scene) {
    PxScene px;
    ASSERT_EQ(ConvertScene(path, options, px), "");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WritePx(px, bytes), "");
    ASSERT_EQ(scene.ReadBytes(bytes.data(), bytes.size()), 0);
}

Vec3 Row(const Matrix3& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
}  // namespace

TEST(Make3px, GltfSceneKeepsItsNumbers) {
    Scene s;
    ConvertOptions options;
    options.keysPerSecond = 10;
    options.fovTracks.push_back({"eye", 2, {40, 50}});
    Convert(Fixture("scene_fixture.gltf"), options, s);

    ASSERT_EQ(s.ObjectCount(), 3);  // the camera and light nodes are not objects
    SceneObject* floor = s.FindObject("FLOOR");
    SceneObject* box = s.FindObject("BOX");
    SceneObject* roof = s.FindObject("ROOF");
    ASSERT_TRUE(floor && box && roof);
    EXPECT_EQ(roof->parent, box);
    EXPECT_EQ(box->parent, nullptr);
    // Source (x, y, z) is demo (x, z, y): +y up becomes +z up.
    ExpectVec(box->restPosition, {0, 0, 1});
    ExpectVec(roof->restPosition, {0, 0, 1});

    ASSERT_EQ(floor->mesh->partCount, 1);
    EXPECT_EQ(floor->mesh->shaderNames[0], "checker");
    EXPECT_EQ(floor->mesh->items[0].vertexCount, 4u);
    EXPECT_EQ(floor->mesh->items[0].triangleCount, 2u);
    EXPECT_EQ(box->mesh->items[0].vertexCount, 24u);
    EXPECT_EQ(box->mesh->items[0].triangleCount, 12u);
    EXPECT_EQ(roof->mesh->shaderNames[0], "blue");
    EXPECT_NEAR(box->mesh->radius, std::sqrt(3.0f), 2e-3f);
    const Bounds fb = MeshBounds(*floor->mesh);
    ExpectVec(fb.min, {-4, -4, 0});
    ExpectVec(fb.max, {4, 4, 0});
    for (const MeshVertex& v : floor->mesh->vertices) {
        EXPECT_NEAR(v.nz, 1, 0.02f);  // the floor faces up
        // Texture coordinates come back as the source had them (0..2 from the top-left).
        const bool left = v.x < 0, back = v.y < 0;  // source -z is demo -y
        EXPECT_NEAR(v.u, left ? 0 : 2, kEps);
        EXPECT_NEAR(v.v, back ? 0 : 2, kEps);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
    EXPECT_EQ(box->mesh->vertices[0].diffuse, 0xFFFF3319u);  // base colour (1, 0.2, 0.1)

    ASSERT_EQ(s.LightCount(), 1);
    EXPECT_EQ(s.lights[0].light.type, 1u);
    ExpectVec(s.lights[0].light.position, {3, 4, 5});

    ASSERT_EQ(s.CameraCount(), 1);
    const SceneCamera& cam = s.cameras[0];
    EXPECT_STREQ(cam.name, "eye");
    ExpectVec(cam.restPosition, {0, 8, 4});
    // yfov 0.8 rad kept at the demo's aspect: horizontal = 2 atan(tan(0.4) / 0.75).
    EXPECT_NEAR(cam.fieldOfView, 2 * std::atan(std::tan(0.4f) / 0.75f) * 57.29578f, 0.01f);
    EXPECT_NEAR(cam.nearPlane, 0.5f, kEps);
    EXPECT_NEAR(cam.farPlane, 100, kEps);
    ASSERT_NE(cam.fovTrack, nullptr);
    EXPECT_EQ(cam.fovTrack->values[1], 50);
    // The eye looks from (0, 8, 4) at (0, 0, 1) with +z up on the screen.
    Vec3 p;
    Quat q;
    float fov;
    SetTestNow(0);
    ASSERT_EQ(SceneCameraPose(s, 0, p, q, fov), 0);
    const Matrix3 r = QuatToRotation(q);
    Vec3 forward = {0, -8, -3};
    Normalize(forward);
    ExpectVec(Row(r, 2), forward);
    EXPECT_GT(Row(r, 1).z, 0.9f);
    ExpectVec(Row(r, 0), {1, 0, 0});

    // The camera's slide became its key track: one unit along +x at 1 s.
    ASSERT_NE(cam.track, nullptr);
    Vec3 cp;
    Quat cq;
    SampleKeyTrack(*cam.track, 1.0f, cp, cq);
    ExpectVec(cp, {1, 8, 4});
    EXPECT_NEAR(QuatDot(cq, cam.restRotation), 1, kEps);

    // The box spins about the up axis once in 2 s, resampled at 10 keys per second.
    ASSERT_EQ(s.tracks.size(), 2u);
    ASSERT_EQ(box->track, &s.tracks[0]);
    EXPECT_EQ(s.tracks[0].keyCount, 21u);
    EXPECT_EQ(s.tracks[0].keysPerSecond, 10);
    Vec3 kp;
    Quat kq;
    SampleKeyTrack(s.tracks[0], 0.5f, kp, kq);  // a quarter turn
    const Matrix3 kr = QuatToRotation(kq);
    ExpectVec(kp, {0, 0, 1});
    ExpectVec(Row(kr, 2), {0, 0, 1});  // up stays up
    EXPECT_NEAR(std::fabs(Row(kr, 0).y), 1, kEps);  // x turned onto the y axis
    // Source: a quarter turn about +y takes +x to -z; demo: +x to -y.
    EXPECT_NEAR(Row(kr, 0).y, -1, kEps);
}

TEST(Make3px, RefusesWhatTheFormatCannotHold) {
    PxScene s;
    PxObject o;
    o.name = "big";
    PxPart p;
    for (uint32_t i = 0; i < 65536; ++i) {
        p.positions.push_back({float(i), 0, 0});
        p.normals.push_back({0, 0, 1});
        p.colours.push_back(0);
        p.u.push_back(0);
        p.v.push_back(0);
    }
    p.indices = {0, 1, 2};
    o.parts.push_back(p);
    s.objects.push_back(o);
    std::vector<uint8_t> bytes;
    EXPECT_NE(WritePx(s, bytes).find("65535"), std::string::npos);
    EXPECT_TRUE(bytes.empty());

    s.objects[0].parts[0].positions.resize(3);
    for (auto* v : {&s.objects[0].parts[0].normals}) v->resize(3);
    s.objects[0].parts[0].colours.resize(3);
    s.objects[0].parts[0].u.resize(3);
    s.objects[0].parts[0].v.resize(3);
    s.objects[0].parts[0].material = std::string(128, 'm');
    EXPECT_NE(WritePx(s, bytes).find("127"), std::string::npos);
    s.objects[0].parts[0].material = std::string(127, 'm');
    EXPECT_EQ(WritePx(s, bytes), "");

    PxCamera c;
    c.name = std::string(256, 'c');
    s.cameras.push_back(c);
    EXPECT_NE(WritePx(s, bytes).find("255"), std::string::npos);
    s.cameras[0].name.resize(255);
    EXPECT_EQ(WritePx(s, bytes), "");
    Scene back;
    EXPECT_EQ(back.ReadBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(std::string(back.cameras[0].name).size(), 255u);

    PxScene none;
    EXPECT_NE(ConvertScene(Fixture("does_not_exist.gltf"), ConvertOptions{}, none), "");
}

TEST(Make3px, PackedNormalsDecodeCloseToTheSource) {
    // Axis normals come back almost exactly; near y = +-1 the 7-bit y and the steep
    // radicand leave a few degrees.
    const struct {
        Vec3 n;
        float minDot;
    } rows[] = {{{0, 0, 1}, 0.9995f},  {{0, 0, -1}, 0.9995f},           {{1, 0, 0}, 0.9995f},
                {{0, -1, 0}, 0.9995f}, {{0, 1, 0}, 0.9995f},            {{-1, 0, 0}, 0.9995f},
                {{0.6f, 0.48f, -0.64f}, 0.999f}, {{-0.7071f, 0.7071f, 0}, 0.999f}, {{0.1f, 0.99f, 0.05f}, 0.99f}};
    for (const auto& row : rows) {
        Vec3 n = row.n;
        Normalize(n);
        uint8_t b0, b1;
        PackNormal(n, b0, b1);
        // Decoded as the reader does.
        Vec3 d = {b0 * 0.007843138f - 1, (b1 & 0x7F) * 0.015748031f - 1, 0};
        const float r = 1 - d.x * d.x - d.y * d.y;
        EXPECT_GE(r, -0.02f) << n.x << " " << n.y;  // at most a rounding step outside the disc
        d.z = (b1 & 0x80 ? -1 : 1) * std::sqrt(std::max(r, 0.0f));
        Normalize(d);
        EXPECT_GT(d.x * n.x + d.y * n.y + d.z * n.z, row.minDot) << n.x << " " << n.y << " " << n.z;
    }
}
