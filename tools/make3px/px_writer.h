// Writing .3PX scene files (version 6) from plain records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "math/math.h"

namespace zep::make3px {

// One material's geometry. v is written as given: the reader negates it.
struct PxPart {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;     // unit length
    std::vector<uint32_t> colours; // 0xAARRGGBB
    std::vector<float> u, v;
    std::vector<uint32_t> indices; // three per triangle, relative to the part
    std::string material;          // empty: the reader's "NULL"
};

struct PxObject {
    std::string name;
    std::vector<PxPart> parts;
    Vec3 position = kZeroVec3;
    Quat rotation = kIdentityQuat;
    int32_t parent = -1;
};

// The fixed-function light record, in file order.
struct PxLight {
    uint32_t type = 1;  // 1 point, 2 spot, 3 directional
    float diffuse[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 0};
    float ambient[4] = {0, 0, 0, 0};
    Vec3 position = kZeroVec3;
    Vec3 direction = {0, 0, 1};
    float range = 1e4f, falloff = 1.0f;
    float attenuation0 = 1.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
    float theta = 0.0f, phi = 0.0f;
};

struct PxCamera {
    std::string name;
    Vec3 position = kZeroVec3;
    Quat rotation = kIdentityQuat;  // the demo adds its quarter turn on top
    float fieldOfView = 60.0f;      // full horizontal, degrees
    float nearPlane = 1.0f, farPlane = 1000.0f;
};

enum PxTarget : uint32_t { kTargetObject = 0, kTargetLight = 1, kTargetCamera = 2 };

struct PxKey {
    Vec3 position;
    Quat rotation;
};

struct PxKeyTrack {
    float keysPerSecond = 30.0f;
    std::vector<PxKey> keys;  // at least two
    uint32_t targetKind = kTargetObject;
    int32_t targetIndex = -1;
};

struct PxFloatTrack {
    uint32_t keysPerSecond = 30;
    std::vector<float> values;  // at least one
    int32_t camera = -1;
};

struct PxScene {
    std::vector<PxObject> objects;
    std::vector<PxLight> lights;
    std::vector<PxCamera> cameras;
    std::vector<PxKeyTrack> tracks;
    std::vector<PxFloatTrack> floatTracks;
};

constexpr size_t kMaxPartVertices = 65535;
constexpr size_t kMaxMaterialName = 127;
constexpr size_t kMaxCameraName = 255;

// Encodes the scene. Empty on success, otherwise what the format cannot hold (and `out`
// is left empty).
std::string WritePx(const PxScene& scene, std::vector<uint8_t>& out);

// The two bytes of a packed unit normal: the pair that decodes closest to it (the
// reader clamps the radicand at 0, which pairs a hair outside the unit disc rely on).
void PackNormal(const Vec3& n, uint8_t& b0, uint8_t& b1);

}  // namespace zep::make3px
