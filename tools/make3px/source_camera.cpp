// How each of assimp's readers fills its cameras, and the demo camera that matches one.
#include "tools/make3px/source_camera.h"

#include <cmath>
#include <cstring>

namespace zep::make3px {

namespace {

// Turns the camera fields that assimp's readers fill in different ways into one form the demo can
// draw. The scene's format string picks the reader, and the reader decides the up-axis turn and
// what the stored angle means. An accepted angle is brought to a full vertical one in radians,
// then to the demo's horizontal one in degrees. ReadLens reports a refusal as text.
constexpr float kDegrees = 57.29578f;
constexpr float kDemoAspect = 0.75f;  // height / width
constexpr float kMinFieldOfView = 1.0f, kMaxFieldOfView = 179.0f;

std::string Degrees(float radians) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", double(radians * kDegrees));
    return text;
}

}  // namespace

SourceReader IdentifyReader(const aiScene& scene) {
    aiString format;
    // Without this metadata entry the scene counts as Other: its axes stay as they are and its
    // angle is read as the full horizontal one.
    if (!scene.mMetaData || !scene.mMetaData->Get("SourceAsset_Format", format)) return SourceReader::Other;
    const char* f = format.C_Str();
    if (std::strcmp(f, "glTF Importer") == 0) return SourceReader::Gltf1;
    if (std::strcmp(f, "glTF2 Importer") == 0) return SourceReader::Gltf2;
    // Compares the first 19 characters only, so text after the importer's name does not matter.
    if (std::strncmp(f, "Blender 3D Importer", 19) == 0) return SourceReader::Blender;
    if (std::strcmp(f, "Collada Importer") == 0) return SourceReader::Collada;
    if (std::strcmp(f, "Autodesk FBX Importer") == 0) return SourceReader::Fbx;
    if (std::strcmp(f, "Discreet 3DS Importer") == 0) return SourceReader::ThreeDS;
    return SourceReader::Other;
}

const char* ReaderName(SourceReader reader) {
    switch (reader) {
        case SourceReader::Gltf1: return "glTF 1";
        case SourceReader::Gltf2: return "glTF 2";
        case SourceReader::Blender: return "Blender";
        case SourceReader::Collada: return "Collada";
        case SourceReader::Fbx: return "FBX";
        case SourceReader::ThreeDS: return "3DS";
        case SourceReader::Other: break;
    }
    return "other";
}

aiMatrix4x4 UpAxisFix(SourceReader reader) {
    if (reader != SourceReader::Blender) return aiMatrix4x4();
    // (x, y, z) with +z up becomes (x, z, -y): a quarter turn about x.
    return aiMatrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
}

float DemoFieldOfView(float verticalRadians) {
    // For 90 degrees vertical, tan 45 = 1 over 0.75 gives 1.333, whose arc tangent is 53.1
    // degrees, so the result is 106.3.
    return 2.0f * std::atan(std::tan(0.5f * verticalRadians) / kDemoAspect) * kDegrees;
}

std::string ReadLens(const aiCamera& camera, SourceReader reader, bool nodeIsPlaced, CameraLens& out) {
    const float stored = camera.mHorizontalFOV;
    if (camera.mOrthographicWidth > 0 || stored == 0)
        return "is orthographic; the demo draws perspective cameras only";
    // A NaN angle slips through the comparisons above and is caught here, before any tangent is
    // taken.
    if (!std::isfinite(stored) || stored < 0) return "has a field of view that is not a number above 0";
    const float aspect = camera.mAspect > 0 && std::isfinite(camera.mAspect) ? camera.mAspect : 0.0f;

    float vertical = 0;  // full, radians
    if (reader == SourceReader::Gltf1 || reader == SourceReader::Gltf2) {
        vertical = stored / (aspect > 0 ? aspect : 1.0f);
    } else {
        float horizontal = stored;
        // A 50 mm lens is stored as 0.873; times kDegrees that is 50 again, and 2400 / 50 gives 48
        // degrees, turned back into radians.
        if (reader == SourceReader::ThreeDS) horizontal = 2400.0f / (stored * kDegrees) / kDegrees;
        // Without an aspect the angle stays the horizontal one on the demo's screen.
        const float a = aspect > 0 ? aspect : 1.0f / kDemoAspect;
        vertical = 2.0f * std::atan(std::tan(0.5f * horizontal) / a);
    }
    // The negated test also refuses NaN, and a horizontal angle just over 180 degrees, whose half
    // has a negative tangent.
    if (!(vertical > 0) || vertical >= 3.14159f) return "has a vertical field of view of " + Degrees(vertical) + " degrees";
    out.fieldOfView = DemoFieldOfView(vertical);
    if (!(out.fieldOfView >= kMinFieldOfView && out.fieldOfView <= kMaxFieldOfView))
        return "has a field of view of " + Degrees(out.fieldOfView / kDegrees) +
               " degrees on the demo's screen; 1 to 179 can be drawn";

    out.look = camera.mLookAt;
    out.up = camera.mUp;
    if (reader == SourceReader::Gltf1) {
        out.look = aiVector3D(0, 0, -1);
        out.up = aiVector3D(0, 1, 0);
    }
    if (out.look.SquareLength() == 0 || out.up.SquareLength() == 0 || (out.look ^ out.up).SquareLength() == 0)
        return "has no viewing direction (its look-at and up vectors are zero or parallel)";
    // glTF 2's reader repeats the node's translation in mPosition; 3DS's does so for a
    // camera whose node the key framer placed.
    out.usesPosition = !(reader == SourceReader::Gltf2 || (reader == SourceReader::ThreeDS && nodeIsPlaced));
    return "";
}

}  // namespace zep::make3px
