// A camera that frames a scene's bounds from a named direction, and a light to go with it.
#pragma once
#include <assimp/types.h>

#include <string>

namespace zep::make3px {

// A direction named on the command line, in the demo's axes (+z up; the demo's default
// camera looks along -y, so "front" is +y): "front", "back", "left", "right", "top",
// "bottom", or three numbers "X,Y,Z". `towardsCamera` points from the scene to the
// camera; `up` is the screen's up for that view. False for a text that names none.
bool ParseViewDirection(const std::string& text, aiVector3D& towardsCamera, aiVector3D& up);

struct Framing {
    aiVector3D position, look, up;  // in the frame of the bounds given
    float nearPlane = 1, farPlane = 1000;
};

// Places a camera of `fieldOfView` full horizontal degrees on the demo's 4:3 screen so
// that the sphere fills the smaller (vertical) angle, looking at its centre.
Framing FrameSphere(const aiVector3D& centre, float radius, const aiVector3D& towardsCamera, const aiVector3D& up,
                    float fieldOfView);

}  // namespace zep::make3px
