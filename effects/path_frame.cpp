// The frame along a spline path that the tunnel and the creeper orient their geometry by.
#include "effects/path_frame.h"

namespace zep {

PathFrame FrameAt(const SplinePath& path, float s) {
    PathFrame f;
    Vec3 normal, binormal;
    path.Frame(s, f.p, f.a, normal, binormal);
    FrameFromDirection(f.a, f.b, f.c);
    return f;
}

}  // namespace zep
