// Converts a scene read by assimp (glTF, Blender, Collada, FBX, 3DS, OBJ, ...) into .3PX records.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/make3px/px_writer.h"

namespace zep::make3px {

// A field-of-view track given on the command line (the source formats carry none).
struct FovTrackOption {
    std::string camera;
    uint32_t keysPerSecond = 1;
    std::vector<float> values;
};

// A camera framing the whole scene (--add-camera), for scenes whose source has none.
struct AddedCamera {
    std::string direction = "front";  // a view named as ParseViewDirection takes it
    float fieldOfView = 60.0f;        // full horizontal degrees on the demo's screen
};

struct ConvertOptions {
    float keysPerSecond = 30.0f;  // rate of the resampled key tracks
    int animation = 0;            // which of the source's animations to resample
    std::vector<FovTrackOption> fovTracks;
    std::optional<AddedCamera> addCamera;  // named "ADDED", after the source's cameras
    bool addLight = false;                 // a white directional light, named nowhere
};

// Empty on success, otherwise a message naming what could not be converted. What was
// mended on the way (a near plane of 0, ...) is added to `warnings`, one line each.
//
// Axes: the source is right-handed with +y up (glTF's convention, which assimp delivers
// for every format but Blender's, which is turned so first); the demo's world is
// left-handed with +z up. Swapping y and z maps one onto the other: a source camera
// looking along -z with +y up becomes a demo camera looking along -y with +z up, and
// triangle windings keep their look on screen.
std::string ConvertScene(const std::string& path, const ConvertOptions& options, PxScene& out,
                         std::vector<std::string>* warnings = nullptr);

}  // namespace zep::make3px
