// The viewing state of one frame: eye, projection, frustum planes and viewport.
#pragma once
#include "math/math.h"

namespace zep {

class Scene;

// Rotation turned onto every scene camera: a camera with the identity rotation looks
// along world -y with +z up.
constexpr float kCameraQuarterTurn = 1.570796f;
constexpr float kCameraAspect = 0.75f;

enum FrustumPlane { kPlaneLeft = 0, kPlaneRight, kPlaneTop, kPlaneBottom, kPlaneNear, kPlaneFar, kFrustumPlaneCount };

struct Camera {
    Vec3 sortOffset = kZeroVec3;  // first three entries of the view matrix's third row
    Vec3 position = kZeroVec3;
    Quat rotation = kIdentityQuat;
    float fieldOfView = 60.0f;    // full horizontal angle, degrees
    float aspect = kCameraAspect; // height / width
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    // Normals point into the visible volume, unit length.
    Plane planes[kFrustumPlaneCount] = {};
    float viewport[4] = {0, 0, 1, 0.75f};  // x, y, width, height in the virtual 640x480 screen
    Matrix4 view = kIdentityMatrix;
    Matrix4 projection = kIdentityMatrix;
};

// A fresh camera: viewport (0, 0, 1, 0.75).
void InitCamera(Camera& camera);
void SetCameraView(Camera& camera, const Vec3& position, const Quat& rotation, float fieldOfView, float aspect,
                   float nearPlane, float farPlane);
void SetCameraViewport(Camera& camera, float x, float y, float width, float height);
// Builds view and projection (and sortOffset) and sets world (identity), view,
// projection and the viewport on the device, when there is one.
void ApplyCamera(Camera& camera);
// Recomputes the six planes from view x projection.
void UpdateFrustum(Camera& camera);
// The planes of a view-projection matrix (left, right, top, bottom, near, far), normalised.
void FrustumPlanes(const Matrix4& viewProjection, Plane out[kFrustumPlaneCount]);

// Eye of the scene's current camera at time t: track or rest pose, the quarter turn,
// the shake (which may end it and reset the scene's noise), field of view from its
// track or the camera. -1 when the scene has no camera to look through.
int SceneCameraPose(Scene& scene, float t, Vec3& position, Quat& rotation, float& fieldOfView);
// Fills the camera from the scene's current camera at time t, then applies it and
// updates the frustum. -1 (nothing changed) when the scene has no usable camera.
int ComputeCamera(Scene& scene, Camera& camera, float t);

}  // namespace zep
