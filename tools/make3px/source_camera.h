// How each of assimp's readers fills its cameras, and the demo camera that matches one.
#pragma once
#include <assimp/scene.h>

#include <string>

namespace zep::make3px {

// The reader that made a scene, from the scene's "SourceAsset_Format" metadata. The
// readers differ in what they store in aiCamera (see CameraLens).
enum class SourceReader { Gltf1, Gltf2, Blender, Collada, Fbx, ThreeDS, Other };

SourceReader IdentifyReader(const aiScene& scene);
const char* ReaderName(SourceReader reader);

// Maps the reader's world onto a right-handed world with +y up, which the converter
// expects: assimp hands Blender's scenes over with +z up as Blender has them.
aiMatrix4x4 UpAxisFix(SourceReader reader);

// The source camera as the demo draws it. The demo keeps the source's vertical angle
// on its own 4:3 screen, so a wider source loses its sides and a narrower one gains them.
struct CameraLens {
    float fieldOfView = 0;  // full horizontal degrees at the demo's aspect of 0.75
    aiVector3D look, up;    // viewing direction and up in the camera node's frame
    bool usesPosition = true;  // whether aiCamera::mPosition is an offset in the node's frame
};

// What assimp 5.2 stores in mHorizontalFOV (its header calls it half the angle; no reader
// does that):
// - glTF 1 and 2: the vertical angle times the aspect (aspect 1 when the file gives none);
// - 3DS: the lens in millimetres, read as if it were degrees; 3D Studio's angle is 2400 / lens;
// - Blender, Collada, FBX and the others: the full horizontal angle, for the aspect in
//   mAspect (Blender and many others give none: the angle is then kept as the horizontal one).
// glTF 1's reader leaves the viewing direction at aiCamera's +z; glTF cameras look along -z.
// Empty on success, otherwise why the camera cannot be drawn (orthographic, an angle out
// of range).
std::string ReadLens(const aiCamera& camera, SourceReader reader, bool nodeIsPlaced, CameraLens& out);

// The demo's full horizontal angle in degrees for a full vertical angle in radians.
float DemoFieldOfView(float verticalRadians);

}  // namespace zep::make3px
