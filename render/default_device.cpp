// The device the display object is made of when no factory is installed: OpenGL.
#include <memory>

#include "platform/gfx/gl_device.h"

namespace zep {

std::unique_ptr<gfx::Device> MakeDefaultDevice() { return gfx::CreateGlDevice(); }

}  // namespace zep
