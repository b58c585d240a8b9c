// Device timing for bench runs: the time spent inside the device's calls.
#pragma once
#include <memory>

#include "platform/gfx/device.h"

namespace zep {

// Seconds spent inside the device's calls since the timing device was installed (0
// without one).
double DeviceSeconds();

// Makes the display create the OpenGL device (every run of the program).
void InstallGlDevice();

// Makes the display create its device wrapped in the timing device. Call before
// InitDirect3D.
void InstallTimingDevice();


}  // namespace zep
