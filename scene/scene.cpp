// The scene graph: objects with meshes, lights and cameras, moved by animation tracks.
#include "scene/scene.h"

#include <strings.h>

#include <cmath>
#include <cstring>

namespace zep {

// Owns the scene's geometry and tables, and answers lookups and time changes on them. BuildMesh
// joins the parts of an object into shared arrays and takes one shader user per item; the mesh
// destructor gives each back unless the item's shader is -1. SetTime turns a wanted scene time
// into an origin and copies it to objects, lights and cameras, and ObjectTransform later subtracts
// that origin from SceneNow() to sample a track.
Mesh::~Mesh() {
    for (RenderItem& item : items)
        if (item.shader != -1) ReleaseShader(item.shader);
}

std::unique_ptr<Mesh> BuildMesh(const std::string& name, std::vector<MeshPart>& parts) {
    if (parts.empty()) return nullptr;
    auto mesh = std::make_unique<Mesh>();
    mesh->name = name;
    size_t vertexTotal = 0, indexTotal = 0;
    for (const MeshPart& p : parts) {
        vertexTotal += p.vertices.size();
        indexTotal += p.indices.size();
    }
    mesh->vertices.reserve(vertexTotal);
    mesh->indices.reserve(indexTotal);
    mesh->items.resize(parts.size());
    mesh->partCount = static_cast<int>(parts.size());
    float radiusSq = 0.0f;
    for (size_t i = 0; i < parts.size(); ++i) {
        MeshPart& p = parts[i];
        RenderItem& item = mesh->items[i];
        // Offsets are taken before this part is appended: parts of 4 and 3 vertices get
        // firstVertex 0 and 4. The copied indices stay relative to their part, so they are only
        // valid together with item.vertices.
        item.firstVertex = static_cast<uint32_t>(mesh->vertices.size());
        item.vertexCount = static_cast<uint32_t>(p.vertices.size());
        item.firstIndex = static_cast<uint32_t>(mesh->indices.size());
        // Integer division: 7 indices count as 2 triangles.
        item.triangleCount = static_cast<uint32_t>(p.indices.size() / 3);
        for (MeshVertex v : p.vertices) {
            v.v = -v.v;
            mesh->vertices.push_back(v);
            const float d = v.x * v.x + v.y * v.y + v.z * v.z;
            if (d > radiusSq) radiusSq = d;
        }
        mesh->indices.insert(mesh->indices.end(), p.indices.begin(), p.indices.end());
        mesh->shaderNames.push_back(p.shaderName.empty() ? std::string("NULL") : p.shaderName);
    }
    // Pointers only once both arrays are complete (no more reallocation).
    for (size_t i = 0; i < parts.size(); ++i) {
        RenderItem& item = mesh->items[i];
        item.vertices = mesh->vertices.data() + item.firstVertex;
        item.indices = mesh->indices.data() + item.firstIndex;
        item.shader = AcquireShader(mesh->shaderNames[i].c_str());
    }
    // Measured from the mesh's own origin, not from the middle of its bounds, because culling
    // centres the sphere on the object's world position.
    mesh->radius = std::sqrt(radiusSq);
    return mesh;
}

Scene::~Scene() { Clear(); }

int Scene::Clear() {
    for (SceneObject& o : objects) o.mesh.reset();
    objects.clear();
    lights.clear();
    cameras.clear();
    tracks.clear();
    floatTracks.clear();
    return 0;
}

SceneObject* Scene::FindObject(const char* name) {
    if (!name) return nullptr;
    // Objects without a mesh have no name and are passed over. The comparison is exact, and the
    // reader stores names with a-z raised to capitals, so a lower-case name does not match a mesh
    // read from a file.
    for (SceneObject& o : objects)
        if (o.mesh && o.mesh->name == name) return &o;
    return nullptr;
}

Mesh* Scene::FindMesh(const char* name) {
    SceneObject* o = FindObject(name);
    return o ? o->mesh.get() : nullptr;
}

void Scene::SetTime(float t) {
    // With the clock at 12 and t = 3 the origin becomes 9, so at clock 14 the tracks are sampled
    // at 5.
    timeOrigin = SceneNow() - t;
    for (SceneObject& o : objects) o.SetTimeOrigin(timeOrigin);
    for (SceneLight& l : lights) l.SetTimeOrigin(timeOrigin);
    for (SceneCamera& c : cameras) c.SetTimeOrigin(timeOrigin);
}

void Scene::SelectCamera(const char* name) {
    if (!name) return;
    for (size_t i = 0; i < cameras.size(); ++i)
        if (strcasecmp(cameras[i].name, name) == 0) currentCamera = static_cast<int>(i);
}

void ObjectTransform(const SceneObject& object, Vec3& position, Quat& rotation) {
    position = object.restPosition;
    rotation = object.restRotation;
    if (object.track) SampleKeyTrack(*object.track, SceneNow() - object.timeOrigin, position, rotation);
}

void BakeTransform(Mesh& mesh, const Vec3& position, const Quat& rotation) {
    const Matrix4 m = MatrixFromPositionRotation(position, rotation);
    for (MeshVertex& v : mesh.vertices) {
        Vec3 p = {v.x, v.y, v.z};
        TransformPoints(m, &p, &p, 1);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
}

Bounds MeshBounds(const Mesh& mesh) {
    Bounds b = kEmptyBounds;
    for (const MeshVertex& v : mesh.vertices) BoundsExtend(b, {v.x, v.y, v.z});
    return b;
}

}  // namespace zep
