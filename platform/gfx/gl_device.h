// The OpenGL 3.3 device: a gfx::Device on an SDL window or a hidden offscreen one.
#pragma once
#include <memory>

#include "platform/gfx/device.h"

namespace zep::gfx {

// Creates the device object. Adapter queries work at once (they start SDL video and
// probe the GL limits on a short-lived hidden context); CreateDevice then makes the GL
// context on PresentParameters::deviceWindow, which must have been created with
// SDL_WINDOW_OPENGL, or on a hidden window of its own when that is nullptr (tests and
// headless runs; with SDL_VIDEODRIVER=offscreen this needs no display). Never nullptr.
std::unique_ptr<Device> CreateGlDevice();

}  // namespace zep::gfx
