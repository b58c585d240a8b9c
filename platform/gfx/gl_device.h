// The OpenGL 3.3 backend: a gfx::Device on an SDL window or a hidden offscreen one.
#pragma once
#include <memory>

#include "platform/gfx/backend.h"
#include "platform/gfx/device.h"

namespace zep::gfx {

// The backend answers adapter queries at once (it starts SDL video and probes the GL
// limits on a short-lived hidden context); opening the device then makes the GL context
// on PresentParameters::deviceWindow, which must have been created with
// SDL_WINDOW_OPENGL, or on a hidden window of its own when that is nullptr (tests and
// headless runs; with SDL_VIDEODRIVER=offscreen this needs no display). Never nullptr.
std::unique_ptr<Backend> CreateGlBackend();
// A device over the OpenGL backend.
std::unique_ptr<Device> CreateGlDevice();

}  // namespace zep::gfx
