// The scene graph: objects with meshes, lights and cameras, moved by animation tracks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/shader_manager.h"
#include "math/math.h"
#include "scene/tracks.h"

namespace zep {

struct Camera;
class VfsFile;

// Geometry of one object: one render item per part, vertices and indices part after part.
// Holds one user of each part's shader while it lives.
struct Mesh {
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<RenderItem> items;
    int partCount = 0;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // each relative to its own part
    std::vector<std::string> shaderNames;  // per part, "NULL" for an empty material name
    float radius = 0.0f;
};

// One part as read, before the mesh is built.
struct MeshPart {
    std::vector<MeshVertex> vertices;  // v as in the file (the mesh negates it)
    std::vector<uint16_t> indices;
    std::string shaderName;
};

// Builds the mesh: items, vertices (v negated), indices, radius; acquires each part's
// shader. nullptr when there are no parts.
std::unique_ptr<Mesh> BuildMesh(const std::string& name, std::vector<MeshPart>& parts);

// Common base of everything a track can move.
class TrackTarget {
public:
    virtual void SetTrack(KeyTrack* t) { track = t; }
    virtual void SetTimeOrigin(float origin) { timeOrigin = origin; }

    KeyTrack* track = nullptr;
    float timeOrigin = 0.0f;

protected:
    TrackTarget() = default;
    ~TrackTarget() = default;
    TrackTarget(const TrackTarget&) = default;
    TrackTarget& operator=(const TrackTarget&) = default;
};

class Drawable {
public:
    virtual void DrawObject(const Camera& camera) = 0;

protected:
    Drawable() = default;
    ~Drawable() = default;
    Drawable(const Drawable&) = default;
    Drawable& operator=(const Drawable&) = default;
};

class SceneObject final : public Drawable, public TrackTarget {
public:
    void DrawObject(const Camera& camera) override;

    bool visible = true;
    std::unique_ptr<Mesh> mesh;
    Vec3 restPosition = kZeroVec3;
    Quat restRotation = kIdentityQuat;
    Vec3 secondPosition = kZeroVec3;
    Quat secondRotation = kIdentityQuat;
    int32_t parentIndex = -1;  // as read
    SceneObject* parent = nullptr;
    std::vector<SceneObject*> children;
    Matrix4 worldMatrix = kIdentityMatrix;
    Vec3 worldPosition = kZeroVec3;
};

class SceneLight final : public TrackTarget {
public:
    // The device's record, read field by field from the scene file (type 1 point, 2 spot,
    // 3 directional).
    gfx::Light light{};
};

class SceneCamera final : public TrackTarget {
public:
    void SetTimeOrigin(float origin) override {
        timeOrigin = origin;
        fovTimeOrigin = origin;
    }

    Vec3 restPosition = kZeroVec3;
    Quat restRotation = kIdentityQuat;
    float fieldOfView = 60.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    char name[256] = {};
    FloatTrack* fovTrack = nullptr;
    float fovTimeOrigin = 0.0f;
};

class Scene {
public:
    Scene() = default;
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Draws the scene at the current frame time into its viewport.
    virtual void Draw();

    // Reads a .3PX file from an open file (the caller closes it), replacing the content.
    // 0 or -1; after a failure the scene is left cleared and `why` (when given) says why.
    int Read(VfsFile* file, std::string* why = nullptr);
    // Reads a .3PX file held in memory, replacing the content. 0 or -1; after a failure
    // the scene is left cleared and `why` (when given) says why.
    int ReadBytes(const uint8_t* data, size_t size, std::string* why = nullptr);
    // Empties the tables (meshes first); fog, viewport, noise, time origin and the current
    // camera are kept. 0.
    int Clear();
    SceneObject* FindObject(const char* name);
    Mesh* FindMesh(const char* name);
    // Scene time becomes t now and runs on with the frame clock.
    void SetTime(float t);
    // The last camera whose name matches ignoring letter case; no match changes nothing.
    void SelectCamera(const char* name);

    int ObjectCount() const { return static_cast<int>(objects.size()); }
    int LightCount() const { return static_cast<int>(lights.size()); }
    int CameraCount() const { return static_cast<int>(cameras.size()); }

    bool fogEnabled = false;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    uint32_t fogColour = 0xFFFFFFFFu;
    float viewportX = 0.0f, viewportY = 0.0f, viewportWidth = 640.0f, viewportHeight = 480.0f;
    float noiseX = 0.0f, noiseY = 0.0f, noiseZ = 0.0f;
    float noiseStart = 0.0f;
    float noiseDuration = 0.0f;
    float timeOrigin = 0.0f;
    // Tables; their sizes are fixed once read (objects and tracks are referenced by pointer).
    std::vector<SceneObject> objects;
    std::vector<SceneLight> lights;
    std::vector<SceneCamera> cameras;
    std::vector<KeyTrack> tracks;
    std::vector<FloatTrack> floatTracks;
    int currentCamera = 0;
};

// Local transform of the object at the current frame time: its track sampled at
// now - timeOrigin, or the rest pose.
void ObjectTransform(const SceneObject& object, Vec3& position, Quat& rotation);
// Moves every vertex position by the matrix of (position, rotation); normals unchanged.
void BakeTransform(Mesh& mesh, const Vec3& position, const Quat& rotation);
Bounds MeshBounds(const Mesh& mesh);

// Frame time the scene code samples at (seconds of demo time).
float SceneNow();

}  // namespace zep
