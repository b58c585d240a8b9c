// Animation tracks: sampled keys of position and rotation, and sampled float values.
#pragma once
#include <cstdint>
#include <vector>

#include "math/math.h"

namespace zep {

struct TrackKey {
    Vec3 position;
    Quat rotation;
};

// keyCount keys at keysPerSecond; repeats every (keyCount - 1) / keysPerSecond seconds.
struct KeyTrack {
    uint32_t keyCount = 0;
    float keysPerSecond = 0.0f;
    std::vector<TrackKey> keys;
};

// keyCount values at an integer rate; wraps from the last value back to the first.
struct FloatTrack {
    uint32_t keyCount = 0;
    uint32_t keysPerSecond = 0;
    std::vector<float> values;
};

// Position and rotation at scene time s. A track of fewer than two keys answers its
// only key (or the rest pose passed in, when it has none).
void SampleKeyTrack(const KeyTrack& track, float s, Vec3& position, Quat& rotation);
// Value at scene time s; a track without values answers `fallback`.
float SampleFloatTrack(const FloatTrack& track, float s, float fallback);

}  // namespace zep
