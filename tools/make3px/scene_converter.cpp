// Converts a scene read by assimp (glTF 2.0, OBJ, ...) into .3PX records.
#include "tools/make3px/scene_converter.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>
#include <cmath>
#include <map>

namespace zep::make3px {

namespace {

// --- axis change -------------------------------------------------------------------------
Vec3 ToDemo(const aiVector3D& v) { return {v.x, v.z, v.y}; }
// The swap is a reflection: the axis maps with it and the sense of rotation flips.
Quat ToDemo(const aiQuaternion& q) { return {q.w, -q.x, -q.z, -q.y}; }

// --- rigid transforms in the source's frame ---------------------------------------------
struct Pose {
    aiVector3D position;
    aiQuaternion rotation;
};

Pose RigidPart(const aiMatrix4x4& m) {
    aiVector3D scale, position;
    aiQuaternion rotation;
    m.Decompose(scale, rotation, position);
    return {position, rotation};
}

aiMatrix4x4 PoseMatrix(const Pose& p) {
    aiMatrix4x4 r(p.rotation.GetMatrix());
    aiMatrix4x4 t;
    aiMatrix4x4::Translation(p.position, t);
    return t * r;
}

// Local pose of `child` relative to `parent` (both world poses).
Pose Relative(const Pose& parent, const Pose& child) {
    aiQuaternion inv = parent.rotation;
    inv.Conjugate();
    const aiVector3D d = child.position - parent.position;
    Pose out;
    out.position = inv.Rotate(d);
    out.rotation = inv * child.rotation;
    out.rotation.Normalize();
    return out;
}

// --- animation sampling -----------------------------------------------------------------
template <typename Key>
size_t KeyBefore(const Key* keys, unsigned count, double t) {
    size_t i = 0;
    while (i + 1 < count && keys[i + 1].mTime <= t) ++i;
    return i;
}

aiVector3D SampleVectors(const aiVectorKey* keys, unsigned count, double t) {
    if (count == 1 || t <= keys[0].mTime) return keys[0].mValue;
    const size_t i = KeyBefore(keys, count, t);
    if (i + 1 >= count) return keys[count - 1].mValue;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const float f = span > 0 ? float((t - keys[i].mTime) / span) : 0.0f;
    return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * f;
}

aiQuaternion SampleRotations(const aiQuatKey* keys, unsigned count, double t) {
    if (count == 1 || t <= keys[0].mTime) return keys[0].mValue;
    const size_t i = KeyBefore(keys, count, t);
    if (i + 1 >= count) return keys[count - 1].mValue;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const float f = span > 0 ? float((t - keys[i].mTime) / span) : 0.0f;
    aiQuaternion out;
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, f);
    out.Normalize();
    return out;
}

struct Converter {
    const aiScene* scene = nullptr;
    const ConvertOptions* options = nullptr;
    bool gltf = false;
    const aiAnimation* animation = nullptr;
    std::map<const aiNode*, const aiNodeAnim*> channels;
    std::vector<const aiNode*> nodes;         // objects, in file order (parents first)
    std::map<const aiNode*, int> objectIndex;
    std::map<std::string, const aiNode*> byName;

    std::map<std::string, bool> holders;  // names of camera and light nodes

    void Collect(const aiNode* node, bool isRoot) {
        // A bare root holds no geometry, and a leaf that only carries a camera or a
        // light becomes that camera or light, not an object.
        const bool holder = node->mNumMeshes == 0 && node->mNumChildren == 0 && holders.count(node->mName.C_Str());
        const bool skip = (isRoot && node->mNumMeshes == 0) || holder;
        if (!skip) {
            objectIndex[node] = int(nodes.size());
            nodes.push_back(node);
        }
        byName[node->mName.C_Str()] = node;
        for (unsigned i = 0; i < node->mNumChildren; ++i) Collect(node->mChildren[i], false);
    }

    // Local matrix of a node at animation time t (ticks); the rest pose without animation.
    aiMatrix4x4 Local(const aiNode* node, double ticks) const {
        auto it = channels.find(node);
        if (it == channels.end()) return node->mTransformation;
        const aiNodeAnim* ch = it->second;
        aiVector3D s(1, 1, 1), p;
        aiQuaternion r;
        aiMatrix4x4 rest = node->mTransformation;
        rest.Decompose(s, r, p);
        if (ch->mNumPositionKeys) p = SampleVectors(ch->mPositionKeys, ch->mNumPositionKeys, ticks);
        if (ch->mNumRotationKeys) r = SampleRotations(ch->mRotationKeys, ch->mNumRotationKeys, ticks);
        if (ch->mNumScalingKeys) s = SampleVectors(ch->mScalingKeys, ch->mNumScalingKeys, ticks);
        return aiMatrix4x4(s, r, p);
    }

    aiMatrix4x4 World(const aiNode* node, double ticks) const {
        aiMatrix4x4 m = Local(node, ticks);
        for (const aiNode* p = node->mParent; p; p = p->mParent) m = Local(p, ticks) * m;
        return m;
    }

    // Whether the world placement of a node moves (cameras and lights).
    bool Animated(const aiNode* node) const {
        for (const aiNode* n = node; n; n = n->mParent)
            if (channels.count(n)) return true;
        return false;
    }

    // Whether an object's pose relative to its parent object moves: its own channel or
    // one of a node between it and that parent.
    bool LocallyAnimated(const aiNode* node) const {
        for (const aiNode* n = node; n; n = n->mParent) {
            if (n != node && objectIndex.count(n)) return false;
            if (channels.count(n)) return true;
        }
        return false;
    }

    // Nearest ancestor that is an object (-1 for none).
    int ParentObject(const aiNode* node) const {
        for (const aiNode* p = node->mParent; p; p = p->mParent) {
            auto it = objectIndex.find(p);
            if (it != objectIndex.end()) return it->second;
        }
        return -1;
    }

    // Local pose relative to the parent object at time `ticks`, in the demo's frame.
    PxKey ObjectPose(const aiNode* node, int parent, double ticks) const {
        const Pose world = RigidPart(World(node, ticks));
        Pose local = world;
        if (parent >= 0) local = Relative(RigidPart(World(nodes[size_t(parent)], ticks)), world);
        return {ToDemo(local.position), ToDemo(local.rotation)};
    }

    double DurationSeconds() const {
        if (!animation) return 0;
        const double tps = animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 25.0;
        return animation->mDuration / tps;
    }

    // Times in ticks of every key of a resampled track.
    std::vector<double> SampleTicks() const {
        std::vector<double> ticks;
        const double seconds = DurationSeconds();
        const double tps = animation && animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 25.0;
        const int steps = std::max(1, int(std::ceil(seconds * options->keysPerSecond - 1e-6)));
        for (int k = 0; k <= steps; ++k) ticks.push_back(std::min(seconds, k / double(options->keysPerSecond)) * tps);
        return ticks;
    }

    std::string Geometry(const aiNode* node, PxObject& obj) const {
        // Geometry is stored relative to the rigid part of the node's world transform:
        // scale and shear, which the format cannot animate, are baked into the vertices.
        const aiMatrix4x4 world = World(node, 0);
        aiMatrix4x4 rigidInverse = PoseMatrix(RigidPart(world));
        rigidInverse.Inverse();
        const aiMatrix4x4 bake = rigidInverse * world;
        aiMatrix3x3 normalBake(bake);
        normalBake.Inverse().Transpose();

        std::map<unsigned, size_t> partOfMaterial;
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
            if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
            auto found = partOfMaterial.find(mesh->mMaterialIndex);
            if (found == partOfMaterial.end()) {
                found = partOfMaterial.emplace(mesh->mMaterialIndex, obj.parts.size()).first;
                obj.parts.emplace_back();
                aiString name;
                if (mesh->mMaterialIndex < scene->mNumMaterials)
                    scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, name);
                obj.parts.back().material = name.C_Str();
                if (obj.parts.back().material == "DefaultMaterial") obj.parts.back().material.clear();
            }
            PxPart& part = obj.parts[found->second];
            aiColor4D base(1, 1, 1, 1);
            if (mesh->mMaterialIndex < scene->mNumMaterials) {
                const aiMaterial* mat = scene->mMaterials[mesh->mMaterialIndex];
                if (mat->Get(AI_MATKEY_BASE_COLOR, base) != AI_SUCCESS) mat->Get(AI_MATKEY_COLOR_DIFFUSE, base);
            }
            const uint32_t first = uint32_t(part.positions.size());
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                part.positions.push_back(ToDemo(bake * mesh->mVertices[v]));
                aiVector3D n = mesh->HasNormals() ? normalBake * mesh->mNormals[v] : aiVector3D(0, 1, 0);
                n.Normalize();
                part.normals.push_back(ToDemo(n));
                aiColor4D c = mesh->HasVertexColors(0) ? mesh->mColors[0][v] : aiColor4D(1, 1, 1, 1);
                c = aiColor4D(c.r * base.r, c.g * base.g, c.b * base.b, c.a * base.a);
                auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
                part.colours.push_back(byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b));
                const aiVector3D uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][v] : aiVector3D();
                part.u.push_back(uv.x);
                part.v.push_back(-uv.y);  // the reader negates v back
            }
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3) continue;
                for (int k = 0; k < 3; ++k) part.indices.push_back(first + face.mIndices[k]);
            }
        }
        for (PxPart& p : obj.parts)
            if (p.positions.size() > kMaxPartVertices)
                return "object \"" + obj.name + "\" material \"" + p.material + "\" has " +
                       std::to_string(p.positions.size()) + " vertices; a part holds at most 65535";
        // Drop parts without triangles; an object without geometry (a group, a camera
        // or light holder) gets one degenerate triangle, since every object needs a part.
        obj.parts.erase(std::remove_if(obj.parts.begin(), obj.parts.end(), [](const PxPart& p) { return p.indices.empty(); }),
                        obj.parts.end());
        if (obj.parts.empty()) {
            PxPart p;
            p.positions = {kZeroVec3};
            p.normals = {{0, 0, 1}};
            p.colours = {0x00000000u};
            p.u = {0};
            p.v = {0};
            p.indices = {0, 0, 0};
            obj.parts.push_back(p);
        }
        return "";
    }

    std::string Run(PxScene& out) {
        if (scene->mNumAnimations > 0) {
            if (options->animation < 0 || unsigned(options->animation) >= scene->mNumAnimations)
                return "the scene has no animation " + std::to_string(options->animation);
            animation = scene->mAnimations[options->animation];
        }
        for (unsigned i = 0; i < scene->mNumCameras; ++i) holders[scene->mCameras[i]->mName.C_Str()] = true;
        for (unsigned i = 0; i < scene->mNumLights; ++i) holders[scene->mLights[i]->mName.C_Str()] = true;
        Collect(scene->mRootNode, true);
        if (animation)
            for (unsigned c = 0; c < animation->mNumChannels; ++c) {
                auto it = byName.find(animation->mChannels[c]->mNodeName.C_Str());
                if (it != byName.end()) channels[it->second] = animation->mChannels[c];
            }
        const std::vector<double> ticks = SampleTicks();
        const bool hasAnimation = animation && ticks.size() >= 2;

        for (size_t i = 0; i < nodes.size(); ++i) {
            const aiNode* node = nodes[i];
            PxObject obj;
            obj.name = node->mName.length ? node->mName.C_Str() : "NODE" + std::to_string(i);
            obj.parent = ParentObject(node);
            const PxKey rest = ObjectPose(node, obj.parent, 0);
            obj.position = rest.position;
            obj.rotation = rest.rotation;
            const std::string e = Geometry(node, obj);
            if (!e.empty()) return e;
            out.objects.push_back(std::move(obj));
            if (hasAnimation && LocallyAnimated(node)) {
                PxKeyTrack t;
                t.keysPerSecond = options->keysPerSecond;
                t.targetKind = kTargetObject;
                t.targetIndex = int32_t(i);
                for (double tk : ticks) t.keys.push_back(ObjectPose(node, out.objects[i].parent, tk));
                out.tracks.push_back(std::move(t));
            }
        }

        for (unsigned l = 0; l < scene->mNumLights; ++l) {
            const aiLight* src = scene->mLights[l];
            auto it = byName.find(src->mName.C_Str());
            const aiNode* node = it == byName.end() ? nullptr : it->second;
            const aiMatrix4x4 world = node ? World(node, 0) : aiMatrix4x4();
            PxLight light;
            switch (src->mType) {
                case aiLightSource_DIRECTIONAL: light.type = 3; break;
                case aiLightSource_SPOT: light.type = 2; break;
                case aiLightSource_POINT: light.type = 1; break;
                default: continue;  // ambient and area lights have no fixed-function form
            }
            // Colours carry the source's intensity; brighter than white is scaled to fit.
            const aiColor3D c = src->mColorDiffuse;
            const float peak = std::max({c.r, c.g, c.b, 1.0f});
            light.diffuse[0] = c.r / peak;
            light.diffuse[1] = c.g / peak;
            light.diffuse[2] = c.b / peak;
            light.specular[0] = light.specular[1] = light.specular[2] = 0.0f;
            light.position = ToDemo(world * src->mPosition);
            aiVector3D dir = aiMatrix3x3(world) * src->mDirection;
            dir.Normalize();
            light.direction = ToDemo(dir);
            if (light.type == 2) {
                light.theta = std::max(0.0f, src->mAngleInnerCone * 2.0f);
                light.phi = std::max(light.theta, src->mAngleOuterCone * 2.0f);
            }
            const int index = int(out.lights.size());
            out.lights.push_back(light);
            if (node && hasAnimation && Animated(node)) {
                PxKeyTrack t;
                t.keysPerSecond = options->keysPerSecond;
                t.targetKind = kTargetLight;
                t.targetIndex = index;
                for (double tk : ticks) t.keys.push_back({ToDemo(World(node, tk) * src->mPosition), kIdentityQuat});
                out.tracks.push_back(std::move(t));
            }
        }

        for (unsigned c = 0; c < scene->mNumCameras; ++c) {
            const aiCamera* src = scene->mCameras[c];
            auto it = byName.find(src->mName.C_Str());
            const aiNode* node = it == byName.end() ? nullptr : it->second;
            PxCamera cam;
            cam.name = src->mName.C_Str();
            if (cam.name.size() > kMaxCameraName) return "camera \"" + cam.name.substr(0, 32) + "...\" has a name longer than 255 bytes";
            // Keep the source's vertical angle and widen or narrow the view to the demo's
            // aspect of 0.75. assimp's glTF reader stores yfov * aspect as the horizontal
            // angle; its other readers store half the horizontal angle.
            const float aspect = src->mAspect > 0 ? src->mAspect : 4.0f / 3.0f;
            const float halfVertical = gltf ? 0.5f * src->mHorizontalFOV / aspect
                                            : std::atan(std::tan(src->mHorizontalFOV) / aspect);
            cam.fieldOfView = 2.0f * std::atan(std::tan(halfVertical) / 0.75f) * 57.29578f;
            cam.nearPlane = src->mClipPlaneNear;
            cam.farPlane = src->mClipPlaneFar;
            // The camera's own frame inside its node: looking along mLookAt with mUp up.
            aiVector3D look = src->mLookAt, up = src->mUp;
            look.Normalize();
            up.Normalize();
            const aiVector3D right = (look ^ up).Normalize();
            const aiMatrix3x3 frame(right.x, up.x, -look.x, right.y, up.y, -look.y, right.z, up.z, -look.z);
            const aiQuaternion frameRotation(frame);
            auto pose = [&, frameRotation](double tk) {
                const aiMatrix4x4 world = node ? World(node, tk) : aiMatrix4x4();
                Pose p = RigidPart(world);
                // A camera on a node sits at the node's origin (assimp's glTF reader
                // repeats the node's translation in mPosition).
                p.position = node ? world * aiVector3D(0, 0, 0) : src->mPosition;
                p.rotation = p.rotation * frameRotation;
                p.rotation.Normalize();
                return PxKey{ToDemo(p.position), ToDemo(p.rotation)};
            };
            const PxKey rest = pose(0);
            cam.position = rest.position;
            cam.rotation = rest.rotation;
            const int index = int(out.cameras.size());
            out.cameras.push_back(cam);
            if (node && hasAnimation && Animated(node)) {
                PxKeyTrack t;
                t.keysPerSecond = options->keysPerSecond;
                t.targetKind = kTargetCamera;
                t.targetIndex = index;
                for (double tk : ticks) t.keys.push_back(pose(tk));
                out.tracks.push_back(std::move(t));
            }
        }

        for (const FovTrackOption& f : options->fovTracks) {
            int index = -1;
            for (size_t c = 0; c < out.cameras.size(); ++c)
                if (out.cameras[c].name == f.camera) index = int(c);
            if (index < 0) return "no camera \"" + f.camera + "\" for the field-of-view track";
            PxFloatTrack t;
            t.keysPerSecond = f.keysPerSecond;
            t.values = f.values;
            t.camera = index;
            out.floatTracks.push_back(std::move(t));
        }
        return "";
    }
};

}  // namespace

std::string ConvertScene(const std::string& path, const ConvertOptions& options, PxScene& out) {
    out = PxScene{};
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                                    aiProcess_SortByPType | aiProcess_FlipUVs | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode) return std::string("cannot read the scene: ") + importer.GetErrorString();
    if (!(options.keysPerSecond > 0)) return "the key rate must be above 0";
    Converter c;
    c.scene = scene;
    c.options = &options;
    std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    c.gltf = ext == ".gltf" || ext == ".glb";
    return c.Run(out);
}

}  // namespace zep::make3px
