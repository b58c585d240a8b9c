// The frame along a spline path that the tunnel and the creeper orient their geometry by.
#pragma once
#include "math/math.h"
#include "scene/spline.h"

namespace zep {

// Position P and the axes of FrameFromDirection on the path's tangent at s:
// a = tangent normalised, c = Normalize(a x (0, 1, 0)), b = a x c.
struct PathFrame {
    Vec3 p, a, b, c;
};
PathFrame FrameAt(const SplinePath& path, float s);

}  // namespace zep
