// The viewing state of one frame: eye, projection, frustum planes and viewport.
#include "scene/camera.h"

#include <cmath>
#include <cstdlib>

#include "render/display.h"
#include "render/resource_manager.h"
#include "scene/scene.h"

namespace zep {

namespace {
// Uniform in [-1, 1) from the standard generator.
float ShakeRandom() { return 2.0f * std::fmod(float(std::rand()) * 3.0518509e-05f, 1.0f) - 1.0f; }
}  // namespace

void InitCamera(Camera& camera) {
    camera = Camera{};
    SetCameraViewport(camera, 0, 0, 1, 0.75f);
}

// Stores the values only: view, projection and planes keep their old contents until ApplyCamera
// and UpdateFrustum run.
void SetCameraView(Camera& camera, const Vec3& position, const Quat& rotation, float fieldOfView, float aspect,
                   float nearPlane, float farPlane) {
    camera.position = position;
    camera.rotation = rotation;
    camera.fieldOfView = fieldOfView;
    camera.aspect = aspect;
    camera.nearPlane = nearPlane;
    camera.farPlane = farPlane;
}

void SetCameraViewport(Camera& camera, float x, float y, float width, float height) {
    camera.viewport[0] = x;
    camera.viewport[1] = y;
    camera.viewport[2] = width;
    camera.viewport[3] = height;
}

void ApplyCamera(Camera& camera) {
    camera.view = ViewMatrix(camera.position, camera.rotation);
    camera.sortOffset = {camera.view.m[2][0], camera.view.m[2][1], camera.view.m[2][2]};
    camera.projection = PerspectiveMatrix(camera.fieldOfView, camera.aspect, camera.nearPlane, camera.farPlane);
    gfx::Device* device = GetDevice();
    // The matrices are computed before this test, so a camera still has them when there is no
    // device.
    if (!device) return;
    device->SetTransform(gfx::TS_WORLD, &kIdentityMatrix);
    device->SetTransform(gfx::TS_VIEW, &camera.view);
    device->SetTransform(gfx::TS_PROJECTION, &camera.projection);
    SetViewport640(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]);
}

// Points are row vectors here, so column c of the matrix yields clip coordinate c, and c3 yields
// w. A point is inside while -w <= x <= w, hence left is w + x and right is w - x; depth starts at
// 0, so near is z alone. With x = -3 and w = 2, left gives -1: outside.
void FrustumPlanes(const Matrix4& m, Plane out[kFrustumPlaneCount]) {
    auto column = [&](int c) { return Plane{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]}; };
    const Plane c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    auto add = [](const Plane& a, const Plane& b) { return Plane{a.a + b.a, a.b + b.b, a.c + b.c, a.d + b.d}; };
    auto sub = [](const Plane& a, const Plane& b) { return Plane{a.a - b.a, a.b - b.b, a.c - b.c, a.d - b.d}; };
    out[kPlaneLeft] = add(c3, c0);
    out[kPlaneRight] = sub(c3, c0);
    out[kPlaneTop] = sub(c3, c1);
    out[kPlaneBottom] = add(c3, c1);
    out[kPlaneNear] = c2;
    out[kPlaneFar] = sub(c3, c2);
    for (int i = 0; i < kFrustumPlaneCount; ++i) PlaneNormalize(out[i]);
}

// Builds its own matrices from the stored fields, so it does not depend on ApplyCamera. View comes
// before projection, which puts the planes in world space.
void UpdateFrustum(Camera& camera) {
    const Matrix4 view = ViewMatrix(camera.position, camera.rotation);
    const Matrix4 projection =
        PerspectiveMatrix(camera.fieldOfView, camera.aspect, camera.nearPlane, camera.farPlane);
    FrustumPlanes(MatrixMultiply(view, projection), camera.planes);
}

int SceneCameraPose(Scene& scene, float t, Vec3& position, Quat& rotation, float& fieldOfView) {
    if (scene.currentCamera < 0 || scene.currentCamera >= scene.CameraCount()) return -1;
    const SceneCamera& cam = scene.cameras[size_t(scene.currentCamera)];
    Vec3 p = cam.restPosition;
    Quat q = cam.restRotation;
    // The rest pose goes in as the starting value, and it is the result when the camera has no
    // track.
    if (cam.track) SampleKeyTrack(*cam.track, t - scene.timeOrigin, p, q);
    q = QuatMultiply(q, QuatFromAxisAngle(kCameraQuarterTurn, {1, 0, 0}));

    float k = 1.0f;
    // Shake fades linearly: start 10, duration 4 and t 11 give u = 0.25 and k = 0.75. A duration
    // of 0 means no fading and k stays 1, so at the end the amplitudes are zeroed too; otherwise
    // the next call would shake at full strength.
    if (scene.noiseDuration != 0.0f) {
        const float u = (t - scene.noiseStart) / scene.noiseDuration;
        if (u >= 1.0f) {
            scene.noiseX = scene.noiseY = scene.noiseZ = 0.0f;
            scene.noiseDuration = 0.0f;
            k = 0.0f;
        } else {
            k = 1.0f - u;
        }
    }
    {
        // The camera's own axes in world space; three draws, for z, y, then x.
        const Matrix3 r = QuatToRotation(q);
        // Three numbers are drawn even with zero amplitudes, so each successful call takes the
        // same count from the shared generator.
        const float rz = ShakeRandom() * scene.noiseZ * k;
        const float ry = ShakeRandom() * scene.noiseY * k;
        const float rx = ShakeRandom() * scene.noiseX * k;
        p.x += r.m[2][0] * rz + r.m[1][0] * ry + r.m[0][0] * rx;
        p.y += r.m[2][1] * rz + r.m[1][1] * ry + r.m[0][1] * rx;
        p.z += r.m[2][2] * rz + r.m[1][2] * ry + r.m[0][2] * rx;
    }
    fieldOfView = cam.fovTrack ? SampleFloatTrack(*cam.fovTrack, t - scene.timeOrigin, cam.fieldOfView)
                               : cam.fieldOfView;
    position = p;
    rotation = q;
    return 0;
}

int ComputeCamera(Scene& scene, Camera& camera, float t) {
    Vec3 p;
    Quat q;
    float fov;
    // A failure leaves camera and device untouched; success proves currentCamera valid for the
    // index below. Each call draws new shake, so a second one at the same t can give another pose.
    if (SceneCameraPose(scene, t, p, q, fov) != 0) return -1;
    const SceneCamera& cam = scene.cameras[size_t(scene.currentCamera)];
    SetCameraView(camera, p, q, fov, kCameraAspect, cam.nearPlane, cam.farPlane);
    SetCameraViewport(camera, scene.viewportX, scene.viewportY, scene.viewportWidth, scene.viewportHeight);
    ApplyCamera(camera);
    UpdateFrustum(camera);
    return 0;
}

}  // namespace zep
