// Animation tracks: sampled keys of position and rotation, and sampled float values.
#include "scene/tracks.h"

#include <cmath>

namespace zep {

namespace {
// floor(c) taken as an unsigned 32-bit number (two's complement for negative c).
uint32_t WrapIndex(double floorC) {
    // Reduce in 64 bits first: a huge or negative c must not overflow the conversion.
    const double m = std::fmod(floorC, 4294967296.0);
    const int64_t i = static_cast<int64_t>(m);
    return static_cast<uint32_t>(i);
}
}  // namespace

void SampleKeyTrack(const KeyTrack& track, float s, Vec3& position, Quat& rotation) {
    const size_t n = track.keys.size();
    if (n == 0) return;
    if (n < 2) {
        position = track.keys[0].position;
        rotation = track.keys[0].rotation;
        return;
    }
    const float c = s * track.keysPerSecond;
    if (!std::isfinite(c)) {
        position = track.keys[0].position;
        rotation = track.keys[0].rotation;
        return;
    }
    const float fl = std::floor(c);
    const uint32_t i = WrapIndex(fl) % static_cast<uint32_t>(n - 1);
    const float f = c - fl;
    const TrackKey& a = track.keys[i];
    const TrackKey& b = track.keys[i + 1];
    position = {a.position.x + (b.position.x - a.position.x) * f, a.position.y + (b.position.y - a.position.y) * f,
                a.position.z + (b.position.z - a.position.z) * f};
    rotation = Slerp(a.rotation, b.rotation, f);
}

float SampleFloatTrack(const FloatTrack& track, float s, float fallback) {
    const size_t n = track.values.size();
    if (n == 0) return fallback;
    const float c = s * static_cast<float>(track.keysPerSecond);
    if (!std::isfinite(c)) return track.values[0];
    const float fl = std::floor(c);
    const uint32_t i = WrapIndex(fl) % static_cast<uint32_t>(n);
    const uint32_t j = (i + 1) % static_cast<uint32_t>(n);
    const float f = c - fl;
    return (1.0f - f) * track.values[i] + f * track.values[j];
}

}  // namespace zep
