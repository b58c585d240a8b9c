// A camera that frames a scene's bounds from a named direction, and a light to go with it.
#include "tools/make3px/scene_framing.h"

#include <cmath>
#include <cstdlib>

namespace zep::make3px {

bool ParseViewDirection(const std::string& text, aiVector3D& towardsCamera, aiVector3D& up) {
    up = aiVector3D(0, 0, 1);
    if (text == "front") towardsCamera = aiVector3D(0, 1, 0);
    else if (text == "back") towardsCamera = aiVector3D(0, -1, 0);
    else if (text == "right") towardsCamera = aiVector3D(1, 0, 0);
    else if (text == "left") towardsCamera = aiVector3D(-1, 0, 0);
    else if (text == "top") towardsCamera = aiVector3D(0, 0, 1), up = aiVector3D(0, -1, 0);
    else if (text == "bottom") towardsCamera = aiVector3D(0, 0, -1), up = aiVector3D(0, 1, 0);
    else {
        float v[3];
        const char* at = text.c_str();
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            v[i] = std::strtof(at, &end);
            if (end == at || !std::isfinite(v[i]) || *end != (i < 2 ? ',' : '\0')) return false;
            at = end + 1;
        }
        towardsCamera = aiVector3D(v[0], v[1], v[2]);
        if (towardsCamera.SquareLength() == 0) return false;
        towardsCamera.Normalize();
        // Straight up or down: the front of the scene at the bottom of the screen.
        if (std::fabs(towardsCamera.z) > 0.999f) up = aiVector3D(0, towardsCamera.z > 0 ? -1.0f : 1.0f, 0);
    }
    return true;
}

Framing FrameSphere(const aiVector3D& centre, float radius, const aiVector3D& towardsCamera, const aiVector3D& up,
                    float fieldOfView) {
    const float halfHorizontal = 0.5f * fieldOfView / 57.29578f;
    const float halfVertical = std::atan(std::tan(halfHorizontal) * 0.75f);
    const float r = radius > 0 ? radius : 1.0f;
    const float distance = r / std::sin(halfVertical);
    aiVector3D towards = towardsCamera;
    towards.Normalize();
    Framing f;
    f.position = centre + towards * distance;
    f.look = -towards;
    // The up of the screen, square to the viewing direction.
    f.up = up - towards * (up * towards);
    f.up.Normalize();
    f.nearPlane = std::fmax(0.5f * (distance - r), 0.001f * distance);
    f.farPlane = 2.0f * (distance + r);
    return f;
}

}  // namespace zep::make3px
