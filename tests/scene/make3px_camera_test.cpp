// make3px's cameras, format by format: real files of each of assimp's readers, with the
// angles, places and directions their own authoring tools gave them.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/camera.h"
#include "scene/scene.h"
#include "tests/scene/scene_test_clock.h"
#include "tools/make3px/part_split.h"
#include "tools/make3px/px_writer.h"
#include "tools/make3px/scene_converter.h"

using namespace zep;
using namespace zep::make3px;

namespace {

// Debian's assimp-testmodels (scripts/deps/tools.txt installs it).
const std::string kModels = "/usr/share/assimp/models/";

std::string Fixture(const char* name) { return std::string(ZEP_SCENE_FIXTURES) + "/" + name; }

double Radians(double degrees) { return degrees * M_PI / 180.0; }

// The demo's full horizontal angle for a full vertical angle, on its 4:3 screen.
double DemoFov(double verticalDegrees) { return 2 * std::atan(std::tan(Radians(verticalDegrees) / 2) / 0.75) * 180 / M_PI; }
double VerticalOf(double horizontalDegrees, double aspect) {
    return 2 * std::atan(std::tan(Radians(horizontalDegrees) / 2) / aspect) * 180 / M_PI;
}

struct V {
    double x, y, z;
};
V Unit(V v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
// Right-handed turns of the source's tools, angles in degrees.
V TurnX(V v, double a) {
    const double c = std::cos(Radians(a)), s = std::sin(Radians(a));
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
V TurnY(V v, double a) {
    const double c = std::cos(Radians(a)), s = std::sin(Radians(a));
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
V TurnZ(V v, double a) {
    const double c = std::cos(Radians(a)), s = std::sin(Radians(a));
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
// Source axes to the demo's: +y up becomes +z up; Blender's and 3DS's +z up stays up and
// their -y (the front) becomes the demo's +y.
V FromYUp(V v) { return {v.x, v.z, v.y}; }
V FromZUp(V v) { return {v.x, -v.y, v.z}; }

// Blender's default camera: location (7.4811, -6.5076, 5.3437), rotation XYZ (63.559,
// 0.619, 46.692) degrees, looking along its own -z with +y up; lens 35 mm on a 32 mm
// sensor. The FBX sample's scene has the camera without the 0.619.
V BlenderEye(V local) { return FromZUp(TurnZ(TurnY(TurnX(local, 63.559), 0.619), 46.692)); }
V FbxEye(V local) { return FromZUp(TurnZ(TurnX(local, 63.559), 46.692)); }
// The Collada duck's camera: translate (400.113, 463.264, -431.078), rotateY -223.2,
// rotateX -38.4, under the scene's 0.01 (centimetres).
V DuckEye(V local) { return FromYUp(TurnY(TurnX(local, -38.4), -223.2)); }
// The glTF 1 fixture's eye: turned -20 degrees about x.
V Gltf1Eye(V local) { return FromYUp(TurnX(local, -20)); }

struct CameraRow {
    const char* reader;
    std::string path;
    const char* camera;
    double fieldOfView;  // demo degrees
    bool placed;         // whether position and axes are checked
    V position, forward, up;
    float nearPlane;     // 0: not checked
};

void ExpectNear(const Vec3& a, V e, double eps, const std::string& what) {
    EXPECT_NEAR(a.x, e.x, eps) << what;
    EXPECT_NEAR(a.y, e.y, eps) << what;
    EXPECT_NEAR(a.z, e.z, eps) << what;
}

Vec3 Row(const Matrix3& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

bool Convert(const std::string& path, const ConvertOptions& options, Scene& scene, std::string& error,
             std::vector<std::string>* warnings = nullptr) {
    PxScene px;
    error = ConvertScene(path, options, px, warnings);
    std::vector<uint8_t> bytes;
    if (error.empty()) error = WritePx(px, bytes);
    return error.empty() && scene.ReadBytes(bytes.data(), bytes.size()) == 0;
}

// The pose the demo draws a camera with.
void Pose(Scene& scene, int camera, Vec3& p, Matrix3& axes, float& fov) {
    scene.currentCamera = camera;
    Quat q;
    SetTestNow(0);
    ASSERT_EQ(SceneCameraPose(scene, 0, p, q, fov), 0);
    axes = QuatToRotation(q);
}

int CameraNamed(const Scene& scene, const char* name) {
    for (int i = 0; i < scene.CameraCount(); ++i)
        if (std::string(scene.cameras[i].name) == name) return i;
    return -1;
}

bool HaveModels() { return std::filesystem::exists(kModels + "Collada/duck.dae"); }

}  // namespace

TEST(Make3pxCameras, EachReaderGivesTheFilesOwnCamera) {
    if (!HaveModels()) GTEST_SKIP() << "assimp-testmodels is not installed";
    const V fwd{0, 0, -1}, up{0, 1, 0};
    const CameraRow rows[] = {
        // Blender stores the full horizontal angle, 2 atan(16 / 35) = 49.13 degrees, and no aspect.
        {"Blender", kModels + "BLEND/BlenderDefault_276.blend", "Camera", 49.1343, true,
         FromZUp({7.4811, -6.5076, 5.3437}), BlenderEye(fwd), BlenderEye(up), 0.1f},
        // The same scene through Blender's FBX exporter: the same angle on a 16:9 frame.
        {"FBX", kModels + "FBX/global_settings.fbx", "Camera", DemoFov(VerticalOf(49.1343, 16.0 / 9.0)), true,
         FromZUp({7.4811, -6.5076, 5.3437}), FbxEye(fwd), FbxEye(up), 0.1f},
        // yfov 37.8492 on a 1.5 frame: the vertical angle is kept.
        {"Collada", kModels + "Collada/duck.dae", "camera1", DemoFov(37.8492), true,
         FromYUp({4.00113, 4.63264, -4.31078}), DuckEye(fwd), DuckEye(up), 1.0f},
        {"Collada", kModels + "Collada/COLLADA.dae", "Camera", DemoFov(VerticalOf(37.8492, 1.0)), false, {}, {}, {}, 10},
        // 3D Studio keeps the lens: 2400 / 53.333 mm = 45 degrees; its near plane of 0 is raised.
        {"3DS", kModels + "3DS/CameraRollAnim.3ds", "Camera01", 45.0, false, {}, {}, {}, 1.0f},
        // A 35 mm lens at (0, -10, 4) aiming at the origin.
        {"3DS", Fixture("camera_static.3ds"), "Cam01", 2400.0 / 35.0, true, FromZUp({0, -10, 4}),
         FromZUp(Unit({0, 10, -4})), FromZUp(Unit({0, 4, 10})), 0.1f},
        // glTF 2: yfov 0.3143 rad with aspect 1.
        {"glTF 2", kModels + "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "nodes[81]",
         DemoFov(0.31428 * 180 / M_PI), false, {}, {}, {}, 0.05f},
        // glTF 1: yfov 0.6 rad at (0, 3, 8), looking along its -z turned down 20 degrees.
        {"glTF 1", Fixture("camera_gltf1.gltf"), "eye", DemoFov(0.6 * 180 / M_PI), true, FromYUp({0, 3, 8}),
         Gltf1Eye(fwd), Gltf1Eye(up), 0.5f},
    };
    for (const CameraRow& row : rows) {
        const std::string what = std::string(row.reader) + " " + row.path;
        Scene scene;
        std::string error;
        ASSERT_TRUE(Convert(row.path, {}, scene, error)) << what << ": " << error;
        const int index = CameraNamed(scene, row.camera);
        ASSERT_GE(index, 0) << what;
        Vec3 p;
        Matrix3 axes;
        float fov = 0;
        Pose(scene, index, p, axes, fov);
        EXPECT_NEAR(fov, row.fieldOfView, 0.02) << what;
        if (row.nearPlane > 0) {
            EXPECT_NEAR(scene.cameras[index].nearPlane, row.nearPlane, 1e-4) << what;
        }
        if (!row.placed) continue;
        ExpectNear(p, row.position, 2e-3, what + " position");
        ExpectNear(Row(axes, 2), row.forward, 2e-3, what + " forward");
        ExpectNear(Row(axes, 1), row.up, 2e-3, what + " up");
    }
}

// The duck seen through the converted camera covers the part of the frame it covers
// through the file's camera (vertical angle kept, the 1.5 frame narrowed to 4:3).
TEST(Make3pxCameras, TheDuckFillsTheFrameAsInItsOwnCamera) {
    if (!HaveModels()) GTEST_SKIP() << "assimp-testmodels is not installed";
    const std::string path = kModels + "Collada/duck.dae";
    Scene scene;
    std::string error;
    ASSERT_TRUE(Convert(path, {}, scene, error)) << error;
    Vec3 p;
    Quat q;
    float fov = 0;
    SetTestNow(0);
    ASSERT_EQ(SceneCameraPose(scene, 0, p, q, fov), 0);
    const Matrix4 viewProjection =
        MatrixMultiply(ViewMatrix(p, q), PerspectiveMatrix(fov, 0.75f, scene.cameras[0].nearPlane, scene.cameras[0].farPlane));
    Bounds demo = kEmptyBounds;
    const SceneObject* duck = scene.FindObject("LOD3SP");
    ASSERT_NE(duck, nullptr);
    const Matrix4 world = MatrixFromPositionRotation(duck->restPosition, duck->restRotation);
    for (const MeshVertex& v : duck->mesh->vertices) {
        Vec3 at = {v.x, v.y, v.z};
        TransformPoints(world, &at, &at, 1);
        TransformPoints(viewProjection, &at, &at, 1);
        BoundsExtend(demo, at);
    }

    // The file's camera, by its own numbers: eye frame from DuckEye, yfov 37.8492.
    Assimp::Importer importer;
    const aiScene* source = importer.ReadFile(path, 0);
    ASSERT_NE(source, nullptr);
    const V eye = FromYUp({4.00113, 4.63264, -4.31078});
    const V right = DuckEye({1, 0, 0}), up = DuckEye({0, 1, 0}), forward = DuckEye({0, 0, -1});
    const double tanHalf = std::tan(Radians(37.8492) / 2);
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    const aiMesh* mesh = source->mMeshes[0];
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
        const aiVector3D s = mesh->mVertices[i] * 0.01f;  // the scene's centimetres
        const V w = FromYUp({s.x, s.y, s.z});
        const V d{w.x - eye.x, w.y - eye.y, w.z - eye.z};
        const double depth = d.x * forward.x + d.y * forward.y + d.z * forward.z;
        const double x = (d.x * right.x + d.y * right.y + d.z * right.z) / (depth * tanHalf * 4.0 / 3.0);
        const double y = (d.x * up.x + d.y * up.y + d.z * up.z) / (depth * tanHalf);
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    }
    EXPECT_NEAR(demo.min.x, lo[0], 0.01);
    EXPECT_NEAR(demo.max.x, hi[0], 0.01);
    EXPECT_NEAR(demo.min.y, lo[1], 0.01);
    EXPECT_NEAR(demo.max.y, hi[1], 0.01);
    // About a third of the frame's height, above its middle: the camera aims at the
    // duck's feet.
    EXPECT_GT(hi[1] - lo[1], 0.55);
    EXPECT_GT(lo[1], -0.2);
}

TEST(Make3pxCameras, WhatTheFormatCannotHoldIsRefusedNamingIt) {
    if (!HaveModels()) GTEST_SKIP() << "assimp-testmodels is not installed";
    const struct {
        std::string path;
        const char* expected;
    } rows[] = {
        {kModels + "glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb",
         "object \"nodes_1\" part 0 has a vertex position that is not a finite number"},
        {kModels + "glTF2/cameras/Cameras.gltf", "camera \"nodes[2]\" is orthographic"},
        {kModels + "Collada/cameras.dae", "orthographic camera"},
        {kModels + "Collada/cube_tristrips.dae", "camera \"Camera\" has a field of view of 0.785 degrees"},
        {kModels + "glTF2/TestNoRootNode/SceneWithoutNodes.gltf", "the scene has no objects"},
    };
    for (const auto& row : rows) {
        Scene scene;
        std::string error;
        EXPECT_FALSE(Convert(row.path, {}, scene, error)) << row.path;
        EXPECT_NE(error.find(row.expected), std::string::npos) << row.path << ": " << error;
    }
    // Mended, with a warning naming the camera.
    Scene scene;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Convert(kModels + "3DS/CameraRollAnim.3ds", {}, scene, error, &warnings)) << error;
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "camera \"Camera01\" is animated: assimp's 3DS reader keeps its path and roll but not its "
                           "target, so it looks along its node's own axis");
    EXPECT_EQ(warnings[1], "camera \"Camera01\" has a near plane of 0: raised to 1, a thousandth of its far plane");
}

TEST(Make3pxCameras, AnAddedCameraFramesTheSceneFromItsView) {
    const struct {
        const char* view;
        V towards;  // demo axes, from the scene to the camera
    } rows[] = {{"front", {0, 1, 0}}, {"back", {0, -1, 0}}, {"left", {-1, 0, 0}}, {"right", {1, 0, 0}},
                {"top", {0, 0, 1}},   {"bottom", {0, 0, -1}}, {"1,2,2", {1 / 3.0, 2 / 3.0, 2 / 3.0}}};
    for (const auto& row : rows) {
        ConvertOptions options;
        options.addCamera = AddedCamera{row.view, 50};
        options.addLight = true;
        Scene scene;
        std::string error;
        ASSERT_TRUE(Convert(Fixture("camera_gltf1.gltf"), options, scene, error)) << error;
        const int index = CameraNamed(scene, "ADDED");
        ASSERT_EQ(index, 1) << row.view;  // after the file's own
        Vec3 p;
        Matrix3 axes;
        float fov = 0;
        Pose(scene, index, p, axes, fov);
        EXPECT_NEAR(fov, 50, 1e-4);
        // The floor quad (8 x 8 at the origin): a sphere of radius 4 sqrt 2 that fills
        // the vertical angle.
        const double distance = 4 * std::sqrt(2.0) / std::sin(std::atan(std::tan(Radians(25)) * 0.75));
        ExpectNear(p, {row.towards.x * distance, row.towards.y * distance, row.towards.z * distance}, 1e-3, row.view);
        ExpectNear(Row(axes, 2), {-row.towards.x, -row.towards.y, -row.towards.z}, 1e-4, row.view);
        EXPECT_GT(Row(axes, 1).z, row.towards.z == 0 ? 0.999 : -0.001) << row.view;  // up stays up where it can
        EXPECT_LT(scene.cameras[index].nearPlane, distance - 4 * std::sqrt(2.0));
        EXPECT_GT(scene.cameras[index].farPlane, distance + 4 * std::sqrt(2.0));
        ASSERT_EQ(scene.LightCount(), 1);
        EXPECT_EQ(scene.lights[0].light.type, 3u);
    }
    ConvertOptions bad;
    bad.addCamera = AddedCamera{"sideways", 50};
    Scene scene;
    std::string error;
    EXPECT_FALSE(Convert(Fixture("camera_gltf1.gltf"), bad, scene, error));
    EXPECT_NE(error.find("--add-camera takes front, back"), std::string::npos) << error;
}

TEST(Make3pxParts, APartOverTheLimitIsSplitIntoWholeTriangles) {
    // A strip of quads: vertex 2k, 2k+1 on either side; each quad two triangles.
    PxPart strip;
    strip.material = "strip";
    const uint32_t quads = 50;
    for (uint32_t k = 0; k <= quads; ++k)
        for (uint32_t side = 0; side < 2; ++side) {
            strip.positions.push_back({float(k), float(side), 0});
            strip.normals.push_back({0, 0, 1});
            strip.colours.push_back(0xFF000000u | k);
            strip.u.push_back(float(k));
            strip.v.push_back(float(side));
        }
    for (uint32_t k = 0; k < quads; ++k) {
        const uint32_t a = 2 * k, b = a + 1, c = a + 2, d = a + 3;
        strip.indices.insert(strip.indices.end(), {a, c, b, b, c, d});
    }
    const struct {
        size_t max, parts;
    } rows[] = {{1000, 1}, {102, 1}, {101, 2}, {10, 13}, {3, 100}};
    for (const auto& row : rows) {
        const std::vector<PxPart> parts = SplitPart(strip, row.max);
        EXPECT_EQ(parts.size(), row.parts) << row.max;
        size_t triangles = 0;
        for (const PxPart& p : parts) {
            EXPECT_LE(p.positions.size(), row.max);
            EXPECT_EQ(p.material, "strip");
            ASSERT_EQ(p.indices.size() % 3, 0u);
            // Every triangle keeps its corners: the same positions in the same order.
            for (size_t t = 0; t < p.indices.size(); t += 3, ++triangles)
                for (size_t k = 0; k < 3; ++k) {
                    const Vec3& got = p.positions[p.indices[t + k]];
                    const Vec3& want = strip.positions[strip.indices[triangles * 3 + k]];
                    EXPECT_EQ(got.x, want.x);
                    EXPECT_EQ(got.y, want.y);
                    EXPECT_EQ(p.colours[p.indices[t + k]], strip.colours[strip.indices[triangles * 3 + k]]);
                }
        }
        EXPECT_EQ(triangles, size_t(quads) * 2) << row.max;
    }
}

TEST(Make3pxParts, AMeshOverTheLimitConvertsIntoSeveralParts) {
    // A 300 x 300 grid (90000 vertices, one material) written as OBJ.
    const std::string path = testing::TempDir() + "make3px_grid.obj";
    {
        std::ofstream obj(path);
        const int n = 300;
        obj << "o grid\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) obj << "v " << x << " " << y * 0.5 << " " << (x * y % 7) * 0.1 << "\n";
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                const int a = y * n + x + 1, b = a + 1, c = a + n, d = c + 1;
                obj << "f " << a << " " << b << " " << d << "\nf " << a << " " << d << " " << c << "\n";
            }
    }
    Scene scene;
    std::string error;
    ASSERT_TRUE(Convert(path, {}, scene, error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(scene.ObjectCount(), 1);
    const Mesh& mesh = *scene.objects[0].mesh;
    EXPECT_GE(mesh.partCount, 2);
    uint32_t triangles = 0;
    for (int i = 0; i < mesh.partCount; ++i) {
        EXPECT_LE(mesh.items[i].vertexCount, 65535u);
        triangles += mesh.items[i].triangleCount;
    }
    EXPECT_EQ(triangles, 299u * 299u * 2u);
}
