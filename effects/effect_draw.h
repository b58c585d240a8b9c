// Drawing helpers shared by the procedural effects: fixed cameras and item submission.
#pragma once
#include "render/shader_manager.h"
#include "math/math.h"

namespace zep {

// Fills a camera with the given eye, aspect 0.75 and the viewport (0, 0, 640, 480) in
// virtual units, updates its frustum and applies it to the device.
void ApplyFixedCamera(const Vec3& position, const Quat& rotation, float fieldOfView, float nearPlane,
                      float farPlane);
// As above but keeps the camera's initial viewport (0, 0, 1, 0.75) in virtual units.
void ApplyFixedCameraInitialViewport(const Vec3& position, const Quat& rotation, float fieldOfView,
                                     float nearPlane, float farPlane);
// Sets the device viewport to the whole 640x480 back buffer, depth 0 to 1, in device pixels.
void SetFullDeviceViewport();

// Switches fixed-function lighting on or off through the cached render-state setter.
void SetLighting(bool on);

// Point light in slot 0, set and enabled: position, diffuse and specular (r, g, b, a),
// ambient (r, g, b, a), range, attenuation (1, 0, 0).
void SetPointLight0(const Vec3& position, const float (&diffuse)[4], const float (&specular)[4],
                    const float (&ambient)[4], float range);

// True while the device draws nothing (a run on its way to a start time): an effect may
// then leave out vertex work whose only use is the picture, but submits its items as
// usual, so that the device's states follow those of a drawn frame.
bool DrawingDiscarded();

// Queues the item and draws the queue at once.
void SubmitItem(RenderItem& item);
// The same for geometry of the effect's own, drawn with the identity world transform.
void SubmitGeometry(int32_t shader, const MeshVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                    uint32_t triangleCount);

// Sees every submitted item before it is queued (tests and tools); null to stop.
using SubmitObserver = void (*)(const RenderItem& item, void* context);
void SetSubmitObserver(SubmitObserver observer, void* context);

}  // namespace zep
