// The surface runs without a window draw on: a hidden window that gives the back buffer
// its size, on SDL's off-screen driver unless another is chosen.
#pragma once
#include <cstdint>

namespace zep {

// Sets the start-up for a headless display of width x height, makes the hidden window
// and installs the demo hooks. 0, or -1 after a message.
int OpenOffscreenSurface(uint32_t width, uint32_t height);
void CloseOffscreenSurface();

}  // namespace zep
