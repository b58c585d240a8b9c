// Converts a scene read by assimp (glTF 2.0, OBJ, ...) into .3PX records.
#pragma once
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

struct ConvertOptions {
    float keysPerSecond = 30.0f;  // rate of the resampled key tracks
    int animation = 0;            // which of the source's animations to resample
    std::vector<FovTrackOption> fovTracks;
};

// Empty on success, otherwise a message naming what could not be converted.
//
// Axes: the source is right-handed with +y up (glTF's convention, which assimp
// delivers for every format); the demo's world is left-handed with +z up. Swapping y and
// z maps one onto the other: a source camera looking along -z with +y up becomes a demo
// camera looking along -y with +z up, and triangle windings keep their look on screen.
std::string ConvertScene(const std::string& path, const ConvertOptions& options, PxScene& out);

}  // namespace zep::make3px
