// fuzz_scene: the .3PX reader on arbitrary bytes, then every read-back path a drawn
// scene would take (bounds, tracks, camera choice).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/scene.h"
#include "tests/fuzz/fuzz_support.h"

namespace zep {
// The reader is fuzzed alone: shaders and drawing are stand-ins.
int32_t AcquireShader(const char*) { return -1; }
int ReleaseShader(int32_t) { return 0; }
float SceneNow() { return 1.25f; }
void Scene::Draw() {}
void SceneObject::DrawObject(const Camera&) {}
}  // namespace zep

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zep::fuzz::QuietReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The version is forced to 6: the refusal of others is a single comparison, and its
    // message box would only flood the log.
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 4) {
        bytes[0] = 6;
        bytes[1] = bytes[2] = bytes[3] = 0;
    }
    zep::Scene scene;
    if (scene.ReadBytes(bytes.data(), bytes.size()) != 0) {
        if (scene.ObjectCount() != 0 || scene.CameraCount() != 0) __builtin_trap();  // never half-read
        return 0;
    }
    for (zep::SceneObject& o : scene.objects) {
        zep::Vec3 p;
        zep::Quat q;
        zep::ObjectTransform(o, p, q);
        if (o.mesh) {
            zep::MeshBounds(*o.mesh);
            for (const zep::RenderItem& item : o.mesh->items)
                for (uint32_t i = 0; i < item.triangleCount * 3; ++i)
                    if (item.indices[i] >= item.vertexCount) __builtin_trap();
        }
    }
    for (const zep::SceneCamera& c : scene.cameras) {
        if (c.fovTrack) zep::SampleFloatTrack(*c.fovTrack, 3.5f, c.fieldOfView);
        scene.SelectCamera(c.name);
    }
    return 0;
}
